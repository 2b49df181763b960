// The player's state machine: its states, its animation controller and clip lengths.
#include "client/battle/player/player_state_controller.h"

#include <memory>

#include "client/battle/player/player_states.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/diagnostics/log_w.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"

namespace game {

// Ties the player's state objects to the current record and its animator. The record is looked up
// in the manager on every call, not stored, so the record and its model must be in place before a
// controller is made. The animator is found once, ahead of Reset, because entering the default
// state already fires a trigger on it. The states then drive the model through the trigger, speed
// and clip length calls.
PlayerStateController::PlayerStateController(int uniqueId_in)
    : NpcController<PlayerStateController, SelfPlayerVo>(uniqueId_in) {
  if (SelfPlayerVo* vo = GetVoData()) {
    if (eng::GameObject* go = vo->GetSelfGo()) { animator = go->GetComponentInChildren<eng::Animator>(true); }
  }
  Reset();
}

SelfPlayerVo* PlayerStateController::GetVoData() {
  if (!SelfBattlePlayerManager::HasInstance()) { return nullptr; }
  return SelfBattlePlayerManager::Inst()->curSelfPlayerVo.get();
}

void PlayerStateController::Reset() {
  if (GetVoData() == nullptr) {
    LogW::Error("voData null!");
    return;
  }
  // A later Reset keeps the same state objects and only repeats the switch to the default state.
  if (!isInitOnce) {
    isInitOnce = true;
    states[AllNpcState::PlayerDownIdle] = std::make_unique<PlayerDownIdleState>();
    states[AllNpcState::PlayerAttack] = std::make_unique<PlayerAttackState>();
    states[AllNpcState::PlayerDown] = std::make_unique<PlayerDownState>();
    states[AllNpcState::PlayerUp] = std::make_unique<PlayerUpState>();
    states[AllNpcState::PlayerChangeBullet] = std::make_unique<PlayerChangeBulletState>();
    states[AllNpcState::PlayerDeath] = std::make_unique<PlayerDeathState>();
  }
  SwitchState(defaultState, true);
}

float PlayerStateController::GetAnimationNormalTime(std::string_view name) {
  eng::Animator* a = animator.Get();
  const eng::AnimatorController* c = a != nullptr ? a->runtimeAnimatorController() : nullptr;
  const eng::AnimationClip* clip = c != nullptr ? c->FindClip(name) : nullptr;
  // The fallback of 1 keeps the states' timers running without a clip: PlayerUp, which waits half
  // a clip, then waits 500 ms.
  return clip != nullptr ? clip->length : 1.0F;
}

void PlayerStateController::SetTrigger(std::string_view trigger) {
  if (eng::Animator* a = animator.Get()) { a->SetTrigger(trigger); }
}

void PlayerStateController::SetAnimSpeed(float speed) {
  if (eng::Animator* a = animator.Get()) { a->SetSpeed(speed); }
}

}  // namespace game
