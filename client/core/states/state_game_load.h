// The loading state: loads the start-up UI packages and the settings tables, then moves on
// to the lobby.
#pragma once

#include <any>

#include "client/core/states/abs_state_game.h"

namespace game {

class StateGameLoad : public AbsStateGame {
 public:
  void Enter(std::any param) override;
  void Exit() override;
};

}  // namespace game
