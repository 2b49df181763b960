// The enemy record: weapon and magazine, damage from the player's shots, blasts and the kill.
#include "client/battle/enemies/enemy_vo.h"
#include "client/audio/audio_type.h"
#include "client/battle/effects/battle_sounds.h"
#include "client/battle/flow/battle_end.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "app_settings/bullet_settings.h"
#include "app_settings/weapon_settings.h"
#include "client/battle/effects/battle_effect_center.h"
#include "client/battle/effects/effect_manager.h"
#include "client/battle/effects/hud_text_manager.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/enemies/enemy_state_controller.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/player/self_player_vo.h"
#include "client/battle/weapons/weapon_generate_manager.h"
#include "client/battle/weapons/weapon_vo.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace game {

// Holds one enemy's health and magazine and settles what a hit does. BeHit takes damage from the
// player's current weapon, lowers the health and reports it; at zero it calls BeKilled, which
// BeBombed reaches directly. BeKilled counts the kill, pays the gold and puts the controller into
// its death state, which marks the record dead and later has the manager remove it. Missing
// setting rows give zeros or empty text instead of failing.
EnemyVo::EnemyVo(int settingId_in, int uniqueId_in)
    : NpcVo(
          settingId_in, [](int id) { return AppSettings::EnemySettings::Get(id); }, uniqueId_in) {
  curHp = GetTotalHP();
}

EnemyVo::~EnemyVo() = default;

int EnemyVo::GetTotalHP() const {
  const auto* row = GetSetting();
  return row != nullptr ? row->hp : 0;
}

int EnemyVo::GetWeaponSettingId() const {
  const auto* row = GetSetting();
  return row != nullptr ? row->weapon_id : 0;
}

std::string EnemyVo::GetWeaponHangPoint() const {
  const auto* row = GetSetting();
  return row != nullptr ? row->weapon_hang_point : std::string();
}

void EnemyVo::InitWeapon() {
  NpcVo::InitWeapon();
  // Follows the base call because the round count is read from weaponVo.
  FullBullet();
}

void EnemyVo::Dispose() {
  NpcVo::Dispose();
  // Drops the handle without destroying the model; whoever pools the model must do so before this.
  selfGo = {};
}

void EnemyVo::GenerateWeaponModel(WeaponVo& weapon, eng::Transform& parent) {
  WeaponGenerateManager::Inst()->GenerateWeaponPrefab(weapon, parent);
}

void EnemyVo::FullBullet() {
  const AppSettings::WeaponSetting* row = weaponVo ? weaponVo->GetSetting() : nullptr;
  bulletCnt = row != nullptr ? row->bullet_cnt : 0;
}

void EnemyVo::ReduceBullet() { bulletCnt = std::max(0, bulletCnt - 1); }

void EnemyVo::BeHit(const glm::vec3& hitPos) {
  SelfPlayerVo* player = SelfBattlePlayerManager::Inst()->curSelfPlayerVo.get();
  if (curHp <= 0 || player == nullptr) { return; }
  const AppSettings::WeaponSetting* weapon_row = player->weaponVo ? player->weaponVo->GetSetting() : nullptr;
  // Damage comes from the weapon the player holds at the moment of impact, through its bullet row.
  const AppSettings::BulletSetting* bullet_row =
      weapon_row != nullptr ? AppSettings::BulletSettings::Get(weapon_row->bullet_id) : nullptr;
  int damage = bullet_row != nullptr ? bullet_row->damage : 0;
  const float prob = weapon_row != nullptr ? weapon_row->crit_prob : 0.0F;
  const float r = eng::Engine::Get().random().Value();
  // The comparison is strict: a crit_prob of 0.2 crits on a draw of 0.15 but not on 0.2. Critical
  // damage is rounded down to a whole number.
  const bool crit = prob > r;
  if (crit) { damage = static_cast<int>(std::floor(static_cast<float>(damage) * kCritFactor)); }
  // Clamped at zero, so 10 health less 15 damage leaves 0, while the floating number still shows
  // 15. The test for exactly 0 below relies on this.
  curHp = std::max(0, curHp - damage);

  BattleSounds::Play3D(AudioIndex::AUDIO_FIGHT_IMPACT, GetSelfGo());
  EffectManager::Inst()->PlayEffect(kHitEffect, kHitEffectSeconds, hitPos);
  // Sent after the health changed, because the health bar computes its progress from curHp.
  MsgCenter::N(TypeMsgIds::UI_REFRESH_ENEMY_BLOOD_UI, MsgArgs(this));
  if (eng::GameObject* go = GetSelfGo()) {
    if (crit) {
      HudTextManager::Inst()->ShowRedDamage(&go->transform(), static_cast<float>(damage));
    } else {
      HudTextManager::Inst()->ShowWhiteDamage(&go->transform(), static_cast<float>(damage));
    }
  }
  if (curHp == 0) { BeKilled(); }
}

void EnemyVo::BeKilled() {
  // isDeath is set when the death state is entered further down, so the kill, gold and messages
  // are not repeated after that.
  if (isDeath) { return; }
  // A blast arrives with health left; zeroing it makes later calls to BeHit return early.
  curHp = 0;
  int kills = 0;
  if (SelfPlayerVo* player = SelfBattlePlayerManager::Inst()->curSelfPlayerVo.get()) {
    // The message carries the player's running total including this kill, or 0 without a player.
    kills = ++player->hasKillNum;
  }
  MsgCenter::N(TypeMsgIds::BATTLE_ENEMY_BE_KILL, MsgArgs(kills));

  const auto end = MsgCenter::G<glm::vec3>(TypeMsgIds::BATTLE_GET_UI_GOLD_POS);
  eng::GameObject* go = GetSelfGo();
  const glm::vec3 start = go != nullptr ? go->transform().position() : glm::vec3(0.0F);
  const auto* row = GetSetting();
  BattleEnd::AddEarnedGold(row != nullptr ? row->kill_gold : 0);
  BattleEffectCenter::CreateGold(start, end, kGoldCoins, row != nullptr ? row->kill_gold : 0);

  // The animation, delay and removal belong to the death state, so the record and model still
  // exist when this returns.
  if (EnemyStateController* controller = EnemyGenerateManager::Inst()->GetStateController(uniqueId)) {
    controller->SwitchState(AllNpcState::EnemyDeath, true);
  }
  // Sent after the state switch, so receivers choosing a target can already see isDeath on this
  // enemy.
  MsgCenter::N(TypeMsgIds::UI_TARGET_REFRESH);
}

void EnemyVo::BeBombed() {
  SelfBattlePlayerManager::Inst()->SetCritCameraFade();
  BeKilled();
}

void EnemyVo::RotateTowardsEndPos(const glm::vec3& targetLocalPos) {
  eng::GameObject* go = GetSelfGo();
  if (go == nullptr) { return; }
  glm::vec3 target = targetLocalPos;
  // The zero vector stands for the player's start position, as the attack state uses it; without a
  // player the rotation stays unchanged.
  if (target == glm::vec3(0.0F)) {
    SelfPlayerVo* player = SelfBattlePlayerManager::Inst()->curSelfPlayerVo.get();
    if (player == nullptr) { return; }
    target = player->GetStartLocalPosition();
  }
  const glm::vec3 d = target - go->transform().localPosition();
  // A zero difference has no direction to look along.
  if (d == glm::vec3(0.0F)) { return; }
  // The models face their local +x: look along d, then a quarter turn back about up.
  const glm::quat look = eng::LookRotation(d, glm::vec3(0.0F, 1.0F, 0.0F));
  // For d along +z the look rotation is no turn at all, and the -90 degrees about up carry the
  // model's +x onto +z.
  go->transform().SetLocalRotation(look * glm::angleAxis(glm::radians(-90.0F), glm::vec3(0.0F, 1.0F, 0.0F)));
}

}  // namespace game
