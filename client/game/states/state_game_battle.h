// The battle state: shows the battle HUD, whose show starts one battle, and leaves for the
// lobby or re-enters itself (the next battle) on the result panels' messages. It observes its
// two switch messages only while it is the current state.
#pragma once

#include <any>

#include "client/game/states/abs_state_game.h"
#include "client/ui/battle/view_battle.h"

namespace game {

class StateGameBattle : public AbsStateGameView<ViewBattle> {
 public:
  ~StateGameBattle() override;
  // Base entry, the view's show, then UI_CHANGE_SCENE_TO_MAIN -> Lobby and
  // UI_CHANGE_SCENE_TO_BATTLE -> Battle (exit and re-enter).
  void Enter(std::any param) override;
  // Hides the view and removes both observers.
  void Exit() override;

 private:
  void OnChangeSceneToMain();
  void OnChangeSceneToBattle();
};

}  // namespace game
