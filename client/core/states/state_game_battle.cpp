// Battle: entry and exit of the state.
#include "client/core/states/state_game_battle.h"

#include <utility>

namespace game {

void StateGameBattle::Enter(std::any param) { AbsStateGame::Enter(std::move(param)); }

void StateGameBattle::Exit() { AbsStateGame::Exit(); }

}  // namespace game
