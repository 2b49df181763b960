// State names for the switch log lines, and the text form of the game state keys.
#include "client/core/i_state.h"

#include "client/core/type_name.h"
#include "client/core/type_state_game.h"

namespace game {

std::string IState::ToString() const { return ShortClassName(typeid(*this)); }

std::string ToString(TypeStateGame type) {
  switch (type) {
    case TypeStateGame::Init: return "Init";
    case TypeStateGame::Load: return "Load";
    case TypeStateGame::Login: return "Login";
    case TypeStateGame::Lobby: return "Lobby";
    case TypeStateGame::Battle: return "Battle";
    case TypeStateGame::Update: return "Update";
  }
  return std::to_string(static_cast<int>(type));
}

}  // namespace game
