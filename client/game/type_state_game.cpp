// The text form of the game state keys, as the switch log lines write them.
#include "client/game/type_state_game.h"

namespace game {

std::string ToString(TypeStateGame type) {
  switch (type) {
    case TypeStateGame::Init:
      return "Init";
    case TypeStateGame::Load:
      return "Load";
    case TypeStateGame::Login:
      return "Login";
    case TypeStateGame::Lobby:
      return "Lobby";
    case TypeStateGame::Battle:
      return "Battle";
    case TypeStateGame::Update:
      return "Update";
  }
  return std::to_string(static_cast<int>(type));
}

}  // namespace game
