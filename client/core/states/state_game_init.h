// The first game state: prepares the client's core on its first entry and moves on to
// loading at once.
#pragma once

#include <any>

#include "client/core/states/abs_state_game.h"

namespace game {

class StateGameInit : public AbsStateGame {
 public:
  void Enter(std::any param) override;
};

}  // namespace game
