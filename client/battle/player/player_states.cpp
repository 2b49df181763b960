// The player's states: rise, fire, duck, reload and die, timed by their clips.
#include "client/battle/player/player_states.h"

#include "client/audio/audio_type.h"
#include "client/battle/effects/battle_sounds.h"
#include "client/battle/player/player_anim_names.h"
#include "client/battle/player/player_state_controller.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/timing/schedule_manager.h"

namespace game {

namespace {

// Seconds to whole milliseconds, the fraction dropped.
int Ms(float seconds) { return static_cast<int>(seconds * 1000.0F); }

// The weapon is looked up anew on each call, since the record can be gone by the time a state
// exits. Null means no controller, no record or no weapon, and callers check for it.
WeaponVo* Weapon(PlayerStateController* c) {
  SelfPlayerVo* vo = c != nullptr ? c->GetVoData() : nullptr;
  return vo != nullptr ? vo->weaponVo.get() : nullptr;
}

// Cancels one of a state's timers; nothing once the scheduler is gone (client teardown).
template <class S>
void ClearTimer(S* state, void (S::*fn)()) {
  // The action is rebuilt from the same state and method that the timer was started with.
  if (ScheduleManager::HasInstance()) { ScheduleManager::Inst()->Clear(Action::Of(state, fn)); }
}

}  // namespace

void PlayerDownIdleState::OnEnter() {
  npcController->SetAnimSpeed(1.0F);
  npcController->SetTrigger(PlayerAnimState::DownIdle);
}

void PlayerUpState::OnEnter() {
  ScenesManager::Inst()->PlayCameraMoveAnim(CameraMoveType::ToNear);
  npcController->SetAnimSpeed(1.0F);
  npcController->SetTrigger(PlayerAnimState::Up);
  // Attacking starts halfway through the rise: a clip of 0.5 s gives 250 ms.
  ScheduleManager::Inst()->Once(Ms(npcController->GetAnimationNormalTime(PlayerAnimName::Up) * 0.5F),
                                Action::Of(this, &PlayerUpState::OnRiseDone, "PlayerUp.OnRiseDone"));
}

void PlayerUpState::StopSchedule() { ClearTimer(this, &PlayerUpState::OnRiseDone); }

void PlayerUpState::OnRiseDone() {
  const AllNpcState s = npcController->curState;
  // An attack, duck or reload that has already taken over is left alone; otherwise the rise goes
  // on into the attack.
  if (s != AllNpcState::PlayerAttack && s != AllNpcState::PlayerDown &&
      s != AllNpcState::PlayerChangeBullet) {
    npcController->SwitchState(AllNpcState::PlayerAttack, true);
  }
}

void PlayerAttackState::OnEnter() {
  // With the touch flag already false, the enter stops here: no trigger, no weapon effect and no
  // check loop.
  if (!SelfBattlePlayerManager::Inst()->IsNowCanAttak()) {
    // Ignored inside the enter; the input sampler's release handling brings the player down.
    npcController->SwitchState(AllNpcState::PlayerDown, true);
    return;
  }
  npcController->SetAnimSpeed(1.0F);
  npcController->SetTrigger(PlayerAnimState::Attack);
  OnPlayerShoot();
  if (WeaponVo* w = Weapon(npcController)) { w->ShowOrHideEffect(true); }
  const AppSettings::WeaponSetting* row =
      Weapon(npcController) ? Weapon(npcController)->GetSetting() : nullptr;
  const float cd = row != nullptr ? row->attackCd : 1.0F;
  // The check repeats every attackCd: 0.25 s gives 250 ms, and a missing weapon row gives 1000 ms.
  // A switch asked by the direct call above falls inside the enter and is ignored, so an empty
  // magazine is acted on from this loop.
  ScheduleManager::Inst()->Loop(
      Ms(cd), Action::Of(this, &PlayerAttackState::OnPlayerShoot, "PlayerAttack.OnPlayerShoot"));
}

void PlayerAttackState::OnExit() {
  // Turned off on exit, so the effect ends with the attack whichever state comes next.
  if (WeaponVo* w = Weapon(npcController)) { w->ShowOrHideEffect(false); }
}

void PlayerAttackState::StopSchedule() { ClearTimer(this, &PlayerAttackState::OnPlayerShoot); }

// Fires nothing itself: rounds are taken by the manager's ShowHitEffect. The attack goes on while
// the touch flag is set and at least one round is left. When the last shot takes the count from 1
// to 0, the next check ducks the player, and PlayerDown then leads to the reload.
void PlayerAttackState::OnPlayerShoot() {
  SelfPlayerVo* vo = npcController->GetVoData();
  if (SelfBattlePlayerManager::Inst()->IsNowCanAttak() && vo != nullptr && vo->bulletCnt.Value() > 0) {
    return;
  }
  if (npcController->curState != AllNpcState::PlayerDown) {
    npcController->SwitchState(AllNpcState::PlayerDown, true);
  }
}

void PlayerDownState::OnEnter() {
  ScenesManager::Inst()->PlayCameraMoveAnim(CameraMoveType::ToFar);
  // The zero point is a signal to turn back to rest, not a place on the screen.
  if (SelfPlayerVo* vo = npcController->GetVoData()) { vo->RotateTowardsEndPos(glm::vec2(0.0F)); }
  npcController->SetTrigger(PlayerAnimState::Down);
  ScheduleManager::Inst()->Once(Ms(npcController->GetAnimationNormalTime(PlayerAnimName::Down) * 0.5F),
                                Action::Of(this, &PlayerDownState::OnDownDone, "PlayerDown.OnDownDone"));
}

void PlayerDownState::StopSchedule() { ClearTimer(this, &PlayerDownState::OnDownDone); }

void PlayerDownState::OnDownDone() {
  SelfPlayerVo* vo = npcController->GetVoData();
  // A missing record counts as an empty magazine. With 0 rounds the duck leads into a reload, with
  // 3 it ends in down idle, where the next touch can raise the player again.
  const bool empty = vo == nullptr || vo->bulletCnt.Value() <= 0;
  npcController->SwitchState(empty ? AllNpcState::PlayerChangeBullet : AllNpcState::PlayerDownIdle, true);
}

void PlayerChangeBulletState::OnEnter() {
  // Reloading is done in cover: a reload started while raised (the RELOAD button) takes the
  // camera back as ducking does, instead of leaving the aiming view on a crouching player.
  ScenesManager::Inst()->PlayCameraMoveAnim(CameraMoveType::ToFar);
  BattleSounds::Play2D(AudioIndex::AUDIO_FIGHT_RELOAD);
  npcController->SetAnimSpeed(1.0F);
  npcController->SetTrigger(PlayerAnimState::ChangeBullet);
  // Waits for the whole clip, unlike rising and ducking, which move on at half.
  ScheduleManager::Inst()->Once(
      Ms(npcController->GetAnimationNormalTime(PlayerAnimName::ChangeBullet)),
      Action::Of(this, &PlayerChangeBulletState::OnReloadDone, "PlayerChangeBullet.OnReloadDone"));
  MsgCenter::N(TypeMsgIds::UI_SHOW_OR_HIDE_RELOAD, MsgArgs(true));
}

// Pairs with the message sent on enter, so a reload cut short, for example by death, also takes
// the reload display down.
void PlayerChangeBulletState::OnExit() { MsgCenter::N(TypeMsgIds::UI_SHOW_OR_HIDE_RELOAD, MsgArgs(false)); }

void PlayerChangeBulletState::StopSchedule() { ClearTimer(this, &PlayerChangeBulletState::OnReloadDone); }

void PlayerChangeBulletState::OnReloadDone() {
  // The magazine is filled only when the clip has run out, so an interrupted reload gains no
  // rounds. It is filled before the switch because down idle accepts touches again.
  if (SelfPlayerVo* vo = npcController->GetVoData()) { vo->FullBullet(); }
  npcController->SwitchState(AllNpcState::PlayerDownIdle, true);
}

void PlayerDeathState::OnEnter() {
  ScenesManager::Inst()->PlayCameraMoveAnim(CameraMoveType::ToFar);
  // Set at the start of the death clip, so the record already reads as dead while the clip plays.
  if (SelfPlayerVo* vo = npcController->GetVoData()) { vo->isDeath = true; }
  npcController->SetTrigger(PlayerAnimState::Death);
  ScheduleManager::Inst()->Once(Ms(npcController->GetAnimationNormalTime(PlayerAnimName::Death)),
                                Action::Of(this, &PlayerDeathState::OnDeathDone, "PlayerDeath.OnDeathDone"));
}

void PlayerDeathState::StopSchedule() { ClearTimer(this, &PlayerDeathState::OnDeathDone); }

void PlayerDeathState::OnDeathDone() {
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_RESULT, MsgArgs(false));  // the HUD opens the fail panel
  // Must stay last: the manager answers this message with Reset, which destroys the controller and
  // this state with it. No member may be used afterwards.
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, MsgArgs(false));
}

}  // namespace game
