// The enemy's state machine: its record from the manager's map, the animator on the model's
// first child, the action list and the seven states.
#include "client/battle/enemies/enemy_state_controller.h"

#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/enemies/enemy_states.h"
#include "client/diagnostics/log_w.h"
#include "engine/anim/animation_clip.h"
#include "engine/core/game_object.h"

namespace game {

// Ties one enemy's states to its record, animator and scripted action list. The constructor reads
// the record and its model from the manager's map, so both must be in place before it runs. Reset
// then builds the state objects once and enters the default state. The record is looked up by id
// on each call instead of being stored, so callers must handle null after a removal.
EnemyStateController::EnemyStateController(int uniqueId_in) : NpcController(uniqueId_in) {
  EnemyVo* vo = GetVoData();
  if (vo != nullptr) {
    if (eng::GameObject* go = vo->GetSelfGo()) {
      if (eng::Transform* first = go->transform().GetChild(0)) {
        animator = first->gameObject()->GetComponent<eng::Animator>();
      }
    }
  }
  // Without a record the action list is built from a null row.
  actionDictController =
      std::make_unique<EnemyActionDict>(uniqueId, vo != nullptr ? vo->GetSetting() : nullptr);
}

EnemyStateController::~EnemyStateController() = default;

EnemyVo* EnemyStateController::GetVoData() {
  if (!EnemyGenerateManager::HasInstance()) { return nullptr; }
  const auto& dict = EnemyGenerateManager::Inst()->enemiesVoDict;
  const auto it = dict.find(uniqueId);
  return it == dict.end() ? nullptr : it->second.get();
}

void EnemyStateController::Reset() {
  if (GetVoData() == nullptr) {
    LogW::Error("voData null!");
    return;
  }
  // A later Reset keeps the same state objects and just enters the default state again.
  if (!isInitOnce) {
    isInitOnce = true;
    states[AllNpcState::EnemyAttack] = std::make_unique<EnemyAttackState>();
    states[AllNpcState::EnemyChangeBullet] = std::make_unique<EnemyChangeBulletState>();
    states[AllNpcState::EnemyDown] = std::make_unique<EnemyDownState>();
    states[AllNpcState::EnemyIdle] = std::make_unique<EnemyIdleState>();
    states[AllNpcState::EnemyDeath] = std::make_unique<EnemyDeathState>();
    states[AllNpcState::EnemyMove] = std::make_unique<EnemyMoveState>();
    states[AllNpcState::EnemyNone] = std::make_unique<EnemyNoneState>();
  }
  SwitchState(defaultState, true);
}

float EnemyStateController::GetAnimationNormalTime(std::string_view name) const {
  if (const eng::Animator* a = animator.Get()) {
    for (const auto& clip : a->clips()) {
      if (clip && clip->name == name) { return clip->length; }
    }
  }
  // The fallback gives a missing clip or animator a usable duration: a reload then lasts 1000 ms.
  return 1.0F;
}

}  // namespace game
