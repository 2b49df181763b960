// The lobby state: the lobby page and its music; creates the hint and tip modules and the
// battle modules on its first entry, starts the scripted menus (the "Menus" package and the
// lobby script on the lobby view's object), and switches to the battle on
// UI_CHANGE_SCENE_TO_BATTLE while it is current.
#pragma once

#include <any>

#include "client/game/states/abs_state_game.h"
#include "client/ui/views/view_lobby.h"

namespace game {

class StateGameLobby : public AbsStateGameView<ViewLobby> {
 public:
  ~StateGameLobby() override;

  // Base (the view), hints and tips in the hold-tip layer, then the battle modules in order.
  void InitOnlyOnce() override;
  // The lobby music with the stored mute flag and the menu's per-type mutes applied, then the
  // base behaviour.
  void ResetBgm() override;
  // Base entry, the view, the scripted menus, the switch observer.
  void Enter(std::any param) override;
  // The view hidden, the observer removed, base exit.
  void Exit() override;

  void OnChangeSceneToBattle();
};

}  // namespace game
