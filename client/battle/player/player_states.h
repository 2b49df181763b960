// The player's six states. Each cancels its own timers when it stops; a switch asked inside an
// enter is ignored by the controller, so follow-ups come from timers and the input sampler.
#pragma once

#include "client/battle/actor/abs_npc_state.h"

namespace game {

class PlayerStateController;

using AbsPlayerState = AbsNpcState<PlayerStateController>;

class PlayerDownIdleState : public AbsPlayerState {
 public:
  void OnEnter() override;
};

class PlayerUpState : public AbsPlayerState {
 public:
  void OnEnter() override;
  void StopSchedule() override;
  void OnRiseDone();
};

class PlayerAttackState : public AbsPlayerState {
 public:
  void OnEnter() override;
  void OnExit() override;
  void StopSchedule() override;
  // The attack check: down when the finger is gone or the magazine is empty.
  void OnPlayerShoot();
};

class PlayerDownState : public AbsPlayerState {
 public:
  void OnEnter() override;
  void StopSchedule() override;
  void OnDownDone();
};

class PlayerChangeBulletState : public AbsPlayerState {
 public:
  void OnEnter() override;
  void OnExit() override;
  void StopSchedule() override;
  void OnReloadDone();
};

class PlayerDeathState : public AbsPlayerState {
 public:
  void OnEnter() override;
  void StopSchedule() override;
  void OnDeathDone();
};

}  // namespace game
