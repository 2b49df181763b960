// Shared behaviour of the game states.
#include "client/core/states/abs_state_game.h"

#include "client/core/game_manager.h"

namespace game {

void AbsStateGame::Enter(std::any /*param*/) {
  if (!initedOnlyOnce) {
    initedOnlyOnce = true;
    InitOnlyOnce();
  }
  ResetBgm();
}

void AbsStateGame::SwitchState(TypeStateGame state) { GameManager::Inst()->SwitchState(state, {}); }

}  // namespace game
