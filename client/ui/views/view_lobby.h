// The lobby page of the Lobby state over UI_ViewLobby: the start button loads the battle
// scene and then asks for the battle (UI_CHANGE_SCENE_TO_BATTLE); it plays the stage the player
// record holds. The other parts (chapter list, arrows) belong to the scripted lobby, attached to
// the view's scene object. Made once by the Lobby state's first entry; lives for the run.
#pragma once

#include <memory>

#include "client/ui/abs_special_view.h"
#include "ui_binders/common_binder.h"

namespace eng {
class GameObject;
}

namespace game {

class ViewLobby : public AbsSpecialView<UI_ViewLobby> {
 public:
  // Makes the component (needs the "Common" package and CommonBinder::BindAll).
  ViewLobby();
  ~ViewLobby() override;

  // The start button's click, held in listDisposes until the view hides.
  void BindUI() override;
  // The click: load the battle scene, then UI_CHANGE_SCENE_TO_BATTLE.
  void OnBtnStart();

  // The view's scene object "[ViewLobby]", kept across scene loads, made on first use: what
  // the lobby script is attached to.
  eng::GameObject* ViewObject();

 private:
  // Set while the view is bound; a scene load that ends after the hide sends nothing.
  std::shared_ptr<bool> bound_;
  eng::GameObject* object_ = nullptr;
};

}  // namespace game
