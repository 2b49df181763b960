// The player's state machine: down idle, up, attack, down, change bullet and death. Its record
// is always the player manager's current record, so a controller outliving its record stops
// at its next switch.
#pragma once

#include <string_view>

#include "client/battle/actor/npc_controller.h"
#include "client/battle/player/self_player_vo.h"
#include "engine/core/handle.h"

namespace game {

class PlayerStateController : public NpcController<PlayerStateController, SelfPlayerVo> {
 public:
  // Finds the animation controller in the current record's model, makes the states and enters
  // PlayerDownIdle.
  explicit PlayerStateController(int uniqueId);

  SelfPlayerVo* GetVoData() override;
  eng::Animator* GetCurController() override { return animator.Get(); }

  // Logs "voData null!" without a record; makes the states once; enters the default state.
  void Reset();
  bool IsNowCanAttack() const { return curState == AllNpcState::PlayerDownIdle; }
  bool IsNowInAttacking() const { return curState == AllNpcState::PlayerAttack; }
  bool IsNowInUping() const { return curState == AllNpcState::PlayerUp; }
  bool IsNowInChangeBullet() const { return curState == AllNpcState::PlayerChangeBullet; }
  bool IsNowInDowning() const { return curState == AllNpcState::PlayerDown; }
  bool IsHidden() const { return IsNowInChangeBullet() || IsNowCanAttack(); }
  // Seconds of the first clip of that name in the animation controller; 1 without one.
  float GetAnimationNormalTime(std::string_view name);
  // Fires a trigger (nothing without an animation controller) and sets the playback speed.
  void SetTrigger(std::string_view trigger);
  void SetAnimSpeed(float speed);

  AllNpcState defaultState = AllNpcState::PlayerDownIdle;
  bool isInitOnce = false;
  eng::Handle<eng::Animator> animator;
};

}  // namespace game
