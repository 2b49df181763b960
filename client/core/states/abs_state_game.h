// Base of the four top-level game states: one-time initialisation on the first entry and the
// switch request forwarded to GameManager. Views and background music are added on top.
#pragma once

#include <any>

#include "client/core/i_state.h"
#include "client/core/type_state_game.h"

namespace game {

// Marker of the top-level game states.
class IStateGame {
 public:
  virtual ~IStateGame() = default;
};

class AbsStateGame : public IState, public IStateGame {
 public:
  virtual void InitOnlyOnce() {}
  // Runs InitOnlyOnce on the first entry only, then ResetBgm.
  void Enter(std::any param) override;
  void Exit() override {}
  virtual void ResetBgm() {}
  virtual void ClearBgm() {}
  // Asks GameManager to switch, with no parameter.
  virtual void SwitchState(TypeStateGame state);

  int bgAudioIndex = -1;  // -1: no music of its own
  bool initedOnlyOnce = false;
};

}  // namespace game
