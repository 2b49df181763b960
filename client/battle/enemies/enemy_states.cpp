// The enemy states: what each does on enter and exit, and the attack's firing cycle.
#include "client/battle/enemies/enemy_states.h"
#include "client/audio/audio_type.h"
#include "client/battle/effects/battle_sounds.h"

#include "app_settings/weapon_settings.h"
#include "client/battle/enemies/enemy_anim_names.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/enemies/enemy_state_controller.h"
#include "client/battle/weapons/bullet_generate_manager.h"
#include "client/battle/weapons/weapon_vo.h"
#include "client/core/callback.h"
#include "client/timing/schedule_manager.h"
#include "engine/core/game_object.h"
#include "engine/rx/frame_sources.h"
#include "engine/tween/scene_tweens.h"

namespace game {

namespace {

// Runs what an enemy does in each state: play the state's animation, then move, shoot, reload or
// die. Attack and change bullet form a loop: shots empty the magazine, the reload timer refills it
// and attack starts again. Death ends with the manager removing the enemy. States keep no record
// of their own but fetch it through the controller, and their timers are named by object and
// method so that StopSchedule can clear the same ones.
constexpr int kNoneWaitFrames = 2;

// Truncates to whole milliseconds: 0.25 s gives 250, and a fraction of a millisecond is dropped.
int ToMs(float seconds) { return static_cast<int>(seconds * 1000.0F); }

void ClearTimer(const Action& action) {
  if (ScheduleManager::HasInstance()) { ScheduleManager::Inst()->Clear(action); }
}

}  // namespace

// [SECTION] none, idle, move, down

void EnemyNoneState::OnEnter() {
  EnemyStateController* c = npcController;
  c->PlayOnceAnim(EnemyAnimState::Idle);
  listDisposes.push_back(eng::rx::TimerFrame(kNoneWaitFrames).Subscribe([c](int64_t) {
    c->actionDictController->HandNextAction();
  }));
}

void EnemyIdleState::OnEnter() {
  npcController->PlayOnceAnim(EnemyAnimState::Idle);
  // Asks for an action when none is current; otherwise the running one is left to keep its time.
  if (npcController->actionDictController->GetCurActionInfo() == nullptr) {
    npcController->actionDictController->HandNextAction();
  }
}

void EnemyMoveState::OnEnter() {
  EnemyStateController* c = npcController;
  c->PlayOnceAnim(EnemyAnimState::Move);
  EnemyVo* vo = c->GetVoData();
  eng::GameObject* go = vo != nullptr ? vo->GetSelfGo() : nullptr;
  // Without a model or action data the state just plays its animation.
  if (go == nullptr || !c->actionData) { return; }
  const glm::vec3 target = c->actionData->move_endPos;
  // Turns before the tween starts, since the direction is taken from the current local position.
  // The target is in the same local space.
  vo->RotateTowardsEndPos(target);
  moveTweener = eng::tween::DOLocalMove(go->transform(), target, c->actionData->keep_time);
  const eng::Handle<eng::GameObject> handle(go);
  // The tween works on the model's transform, so it checks a handle that can tell when the object
  // is gone, which a raw pointer cannot.
  moveTweener->SetAliveCheck([handle] { return handle.IsAlive(); });
}

void EnemyMoveState::OnExit() {
  if (moveTweener) {
    moveTweener->Kill(false);  // stays where it stands
  }
  moveTweener.reset();
}

void EnemyDownState::OnEnter() { npcController->PlayOnceAnim(EnemyAnimState::Down); }

// [SECTION] attack

EnemyAttackState::~EnemyAttackState() = default;

void EnemyAttackState::OnEnter() {
  EnemyStateController* c = npcController;
  EnemyVo* vo = c->GetVoData();
  // A zero vector tells RotateTowardsEndPos to face the player's start position.
  if (vo != nullptr) { vo->RotateTowardsEndPos(glm::vec3(0.0F)); }
  c->PlayOnceAnim(EnemyAnimState::Attack);
  if (c->IsDispose()) { return; }
  OnEnemyShoot();
  // Looked up again because the first shot can switch states. A missing record or a disposed
  // controller ends the entry before the repeating timer is set.
  vo = c->GetVoData();
  if (vo == nullptr || c->IsDispose()) { return; }
  if (vo->weaponVo) { vo->weaponVo->ShowOrHideEffect(true); }
  const AppSettings::WeaponSetting* row = vo->weaponVo ? vo->weaponVo->GetSetting() : nullptr;
  const float cd = row != nullptr ? row->attackCd : 0.0F;
  // The first shot was fired above, so the timer adds the following ones: an attackCd of 0.5
  // repeats every 500 ms.
  ScheduleManager::Inst()->Loop(
      ToMs(cd), Action::Of(this, &EnemyAttackState::OnEnemyShoot, "EnemyAttackState.OnEnemyShoot"));
}

void EnemyAttackState::OnExit() {
  EnemyStateController* c = npcController;
  if (c == nullptr || c->IsDispose()) { return; }
  if (EnemyVo* vo = c->GetVoData(); vo != nullptr && vo->weaponVo) { vo->weaponVo->ShowOrHideEffect(false); }
}

void EnemyAttackState::StopSchedule() { ClearTimer(Action::Of(this, &EnemyAttackState::OnEnemyShoot)); }

void EnemyAttackState::OnEnemyShoot() {
  EnemyStateController* c = npcController;
  if (c == nullptr) { return; }
  EnemyVo* vo = c->GetVoData();
  if (vo == nullptr) { return; }
  // With 3 rounds, three calls bring the count to 2, 1 and 0, and the fourth starts the reload.
  // The round is spent before the weapon is checked, so the count falls even when no bullet can be
  // made.
  if (vo->bulletCnt > 0) {
    vo->ReduceBullet();
    WeaponVo* weapon = vo->weaponVo.get();
    const AppSettings::WeaponSetting* row = weapon != nullptr ? weapon->GetSetting() : nullptr;
    if (weapon != nullptr && row != nullptr && weapon->GetSelfGo() != nullptr) {
      BattleSounds::Play3D(AudioIndex::AUDIO_FIGHT_ENEMY_SHOT, weapon->GetSelfGo());
      BulletGenerateManager::Inst()->GeneratePrefab(row->bullet_id, weapon->GetBulletStartPos());
    }
  } else if (!c->IsChangeBullet()) {
    c->SwitchState(AllNpcState::EnemyChangeBullet, true);
  }
}

// [SECTION] change bullet, death

EnemyChangeBulletState::~EnemyChangeBulletState() = default;

void EnemyChangeBulletState::OnEnter() {
  npcController->PlayOnceAnim(EnemyAnimState::ChangeBullet);
  // The trigger and the clip have different names; the clip's length sets the wait, so 1.5 s gives
  // 1500 ms.
  const float length = npcController->GetAnimationNormalTime(EnemyAnimName::ChangeBullet);
  ScheduleManager::Inst()->Once(ToMs(length), Action::Of(this, &EnemyChangeBulletState::OnReloaded,
                                                         "EnemyChangeBulletState.OnReloaded"));
}

void EnemyChangeBulletState::StopSchedule() {
  ClearTimer(Action::Of(this, &EnemyChangeBulletState::OnReloaded));
}

void EnemyChangeBulletState::OnReloaded() {
  EnemyStateController* c = npcController;
  if (c == nullptr) { return; }
  // The magazine is filled before the switch because the attack state fires on entry, and an empty
  // one would send it straight back to reloading.
  if (EnemyVo* vo = c->GetVoData()) { vo->FullBullet(); }
  c->SwitchState(AllNpcState::EnemyAttack, true);
}

EnemyDeathState::~EnemyDeathState() = default;

void EnemyDeathState::OnEnter() {
  // From here BeKilled returns at once, so a blast during the death delay adds no second kill or
  // gold.
  if (EnemyVo* vo = npcController->GetVoData()) { vo->isDeath = true; }
  npcController->PlayOnceAnim(EnemyAnimState::Death);
  ScheduleManager::Inst()->Once(
      EnemyGenerateManager::kDeathDelayMs,
      Action::Of(this, &EnemyDeathState::OnDeathDelay, "EnemyDeathState.OnDeathDelay"));
}

void EnemyDeathState::StopSchedule() { ClearTimer(Action::Of(this, &EnemyDeathState::OnDeathDelay)); }

void EnemyDeathState::OnDeathDelay() {
  EnemyStateController* c = npcController;
  if (c == nullptr) { return; }
  // Removal destroys this state with its controller: nothing may touch it afterwards.
  if (EnemyVo* vo = c->GetVoData()) { EnemyGenerateManager::Inst()->EnemyDeath(vo); }
}

}  // namespace game
