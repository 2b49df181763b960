// The battle state: shows the battle HUD, which runs one battle; re-entered to restart.
#pragma once

#include <any>

#include "client/core/states/abs_state_game.h"

namespace game {

class StateGameBattle : public AbsStateGame {
 public:
  void Enter(std::any param) override;
  void Exit() override;
};

}  // namespace game
