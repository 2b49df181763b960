// The seven enemy states. Idle, move, attack and down are timed by the current scripted action
// (AbsEnemyState); none waits two frames before the first action; change bullet reloads for the
// length of its clip and goes back to attacking; death waits 2 s and has the manager remove
// the enemy.
#pragma once

#include <glm/vec3.hpp>

#include "client/battle/actor/abs_enemy_state.h"
#include "client/battle/actor/abs_npc_state.h"
#include "engine/tween/tween.h"

namespace game {

class EnemyStateController;

class EnemyNoneState : public AbsNpcState<EnemyStateController> {
 public:
  void OnEnter() override;
};

class EnemyIdleState : public AbsEnemyState<EnemyStateController> {
 public:
  void OnEnter() override;
};

class EnemyMoveState : public AbsEnemyState<EnemyStateController> {
 public:
  void OnEnter() override;
  void OnExit() override;

  eng::tween::TweenPtr moveTweener;
};

class EnemyDownState : public AbsEnemyState<EnemyStateController> {
 public:
  void OnEnter() override;
};

class EnemyAttackState : public AbsEnemyState<EnemyStateController> {
 public:
  ~EnemyAttackState() override;
  void OnEnter() override;
  void OnExit() override;
  void StopSchedule() override;
  // One shot of the weapon cycle: a bullet while the magazine has rounds, else a reload.
  void OnEnemyShoot();
};

class EnemyChangeBulletState : public AbsNpcState<EnemyStateController> {
 public:
  ~EnemyChangeBulletState() override;
  void OnEnter() override;
  void StopSchedule() override;
  void OnReloaded();
};

class EnemyDeathState : public AbsNpcState<EnemyStateController> {
 public:
  ~EnemyDeathState() override;
  void OnEnter() override;
  void StopSchedule() override;
  void OnDeathDelay();
};

}  // namespace game
