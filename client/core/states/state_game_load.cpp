// Load: entry and exit of the state.
#include "client/core/states/state_game_load.h"

#include <utility>

namespace game {

void StateGameLoad::Enter(std::any param) { AbsStateGame::Enter(std::move(param)); }

void StateGameLoad::Exit() { AbsStateGame::Exit(); }

}  // namespace game
