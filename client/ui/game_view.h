// The seven full-screen UI layers under the UI root, bottom to top: backgrounds, the shown
// view, popups, alerts, broadcast bars and hold tips, guides, the connecting indicator. Each
// layer is an empty, non-opaque container (touches on its empty parts pass through), kept at
// the root's size. Building them sets the root's content scale from the design size.
#pragma once

#include <memory>

#include "client/ui/i_popup_helper.h"
#include "engine/ui/ui_component.h"
#include "engine/ui/ui_root.h"

namespace game {

class GameView : public IHoldTipContainer {
 public:
  // Screen width in pixels / design width, in whole numbers (1080 px gives 1).
  static inline float FactScreenScale = 1.0F;

  GameView();
  GameView(const GameView&) = delete;
  GameView& operator=(const GameView&) = delete;
  // Takes the layers off the root.
  ~GameView() override;

  void Init();
  // No UI element takes touches while locked. A flag, not a counter.
  void Lock();
  void Unlock();

  void AddBg(const eng::ui::UIObjectPtr& ui) { layerBg->AddChild(ui); }
  void RemBg(const eng::ui::UIObjectPtr& ui) { layerBg->RemoveChild(ui.get()); }
  void AddFace(const eng::ui::UIObjectPtr& ui) { layerFace->AddChild(ui); }
  void RemFace(const eng::ui::UIObjectPtr& ui) { layerFace->RemoveChild(ui.get()); }
  void AddPanel(const eng::ui::UIObjectPtr& child) { layerPanel->AddChild(child); }
  void AddPanel(const eng::ui::UIObjectPtr& child, int index) { layerPanel->AddChildAt(child, index); }
  void RemPanel(const eng::ui::UIObjectPtr& child) { layerPanel->RemoveChild(child.get()); }
  void AddAlert(const eng::ui::UIObjectPtr& ui) { layerAlert->AddChild(ui); }
  void AddAlert(const eng::ui::UIObjectPtr& ui, int index) { layerAlert->AddChildAt(ui, index); }
  void RemAlert(const eng::ui::UIObjectPtr& ui) { layerAlert->RemoveChild(ui.get()); }
  void AddBar(const eng::ui::UIObjectPtr& ui) { layerBroadcast->AddChild(ui); }
  void AddHoldTip(const eng::ui::UIObjectPtr& tip) override { layerBroadcast->AddChild(tip); }
  void AddGuid(const eng::ui::UIObjectPtr& ui) { layerGuid->AddChild(ui); }
  // Sized to the layer first.
  void AddConnectingTip(const eng::ui::UIObjectPtr& ui);
  void RemConnectingTip(const eng::ui::UIObjectPtr& ui) { layerConnectingTip->RemoveChild(ui.get()); }

  eng::ui::UIComponentPtr layerBg;
  eng::ui::UIComponentPtr layerFace;
  eng::ui::UIComponentPtr layerPanel;
  eng::ui::UIComponentPtr layerAlert;
  eng::ui::UIComponentPtr layerBroadcast;
  eng::ui::UIComponentPtr layerGuid;
  eng::ui::UIComponentPtr layerConnectingTip;

 private:
  eng::ui::UIComponentPtr MakeLayer(const char* name);
  std::weak_ptr<eng::ui::UIRoot> root_;
};

}  // namespace game
