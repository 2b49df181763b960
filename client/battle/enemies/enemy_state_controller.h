// The state machine of one enemy: seven states (none, idle, move, attack, down, change bullet,
// death) driven by its scripted action list. Its record is the one the enemy manager holds
// under the controller's unique id, so a record removed from the manager stops it.
#pragma once

#include <memory>
#include <string_view>

#include "client/battle/actor/npc_controller.h"
#include "client/battle/enemies/enemy_action_dict.h"
#include "client/battle/enemies/enemy_vo.h"
#include "engine/anim/animator.h"
#include "engine/core/handle.h"

namespace game {

class EnemyStateController : public NpcController<EnemyStateController, EnemyVo> {
 public:
  // Finds the animator on the model's first child and builds the action list from the record;
  // Reset() then makes the states and enters EnemyNone.
  explicit EnemyStateController(int uniqueId);
  ~EnemyStateController() override;

  EnemyVo* GetVoData() override;
  eng::Animator* GetCurController() override { return animator.Get(); }

  // Without a record logs "voData null!"; the first call makes the states; then the default
  // state.
  void Reset();
  bool IsChangeBullet() const { return curState == AllNpcState::EnemyChangeBullet; }
  // Length in seconds of the first clip of that name in the animator; 1 without one.
  float GetAnimationNormalTime(std::string_view name) const;

  std::shared_ptr<ActionData> actionData;  // the current action's data, null before the first
  AllNpcState defaultState = AllNpcState::EnemyNone;
  bool isInitOnce = false;
  float curStateHasKeepTime = 0.0F;  // seconds spent in the current action
  std::unique_ptr<EnemyActionDict> actionDictController;
  eng::Handle<eng::Animator> animator;
};

}  // namespace game
