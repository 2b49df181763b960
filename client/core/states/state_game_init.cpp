// Init: base entry, then straight on to Load.
#include "client/core/states/state_game_init.h"

#include <utility>

namespace game {

void StateGameInit::Enter(std::any param) {
  AbsStateGame::Enter(std::move(param));
  SwitchState(TypeStateGame::Load);
}

}  // namespace game
