// Lobby: entry and exit of the state.
#include "client/core/states/state_game_lobby.h"

#include <utility>

namespace game {

void StateGameLobby::Enter(std::any param) { AbsStateGame::Enter(std::move(param)); }

void StateGameLobby::Exit() { AbsStateGame::Exit(); }

}  // namespace game
