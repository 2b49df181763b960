// The battle record of one enemy: its settings row of enemy.k, unique id, health and magazine,
// and its weapon. Hits from the player's shots (with a critical chance), blasts and the kill
// (kill count, gold flight, death state) are decided here.
#pragma once

#include <string>

#include <glm/vec3.hpp>

#include "app_settings/enemy_settings.h"
#include "client/battle/actor/npc_vo.h"
#include "client/battle/weapons/weapon_vo.h"

namespace game {

class EnemyVo : public NpcVo<AppSettings::EnemySetting, WeaponVo> {
 public:
  static constexpr float kCritFactor = 1.5F;
  static constexpr int kGoldCoins = 5;
  static constexpr float kHitEffectSeconds = 1.0F;
  static constexpr const char* kHitEffect = "beHit";

  // Use NpcVo::Make<EnemyVo>(settingId, uniqueId) so the weapon record is made too.
  EnemyVo(int settingId, int uniqueId);
  ~EnemyVo() override;

  int GetTotalHP() const override;
  int GetWeaponSettingId() const override;
  std::string GetWeaponHangPoint() const override;
  // Hangs the weapon, then fills the magazine.
  void InitWeapon() override;
  // Base disposal (weapon record disposed), then forgets the model.
  void Dispose() override;

  // A player's shot struck the model at hitPos: damage of the player's bullet, critical
  // (x1.5, fraction dropped) with the weapon's crit_prob; nothing once health is 0.
  void BeHit(const glm::vec3& hitPos);
  // Counts the kill, starts the gold flight and the death state; once.
  void BeKilled();
  // A blast reached the enemy: camera shake, then BeKilled whatever the health.
  void BeBombed();
  // Turns the model toward a scene-local point ((0, 0, 0): the player's start position).
  void RotateTowardsEndPos(const glm::vec3& targetLocalPos);
  void FullBullet();
  void ReduceBullet();

  int curHp = 0;
  int bulletCnt = 0;

 protected:
  void GenerateWeaponModel(WeaponVo& weapon, eng::Transform& parent) override;
};

}  // namespace game
