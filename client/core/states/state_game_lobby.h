// The lobby state: the lobby page; creates the battle modules on its first entry.
#pragma once

#include <any>

#include "client/core/states/abs_state_game.h"

namespace game {

class StateGameLobby : public AbsStateGame {
 public:
  void Enter(std::any param) override;
  void Exit() override;
};

}  // namespace game
