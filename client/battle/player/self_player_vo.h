// The player's battle record: row 1 of global_self.k, unique id 0, its weapon record, the kill
// count, the magazine and health as watchable values, and the model's turn toward a touch.
// Made with NpcVo::Make<SelfPlayerVo>() so the weapon record exists from the start.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "app_settings/global_self_settings.h"
#include "client/battle/actor/npc_vo.h"
#include "client/battle/weapons/weapon_vo.h"
#include "engine/rx/reactive_property.h"
#include "engine/tween/tween.h"

namespace game {

class SelfPlayerVo : public NpcVo<AppSettings::GlobalSelfSetting, WeaponVo> {
 public:
  SelfPlayerVo();

  int GetTotalHP() const override;
  int GetWeaponSettingId() const override;
  std::string GetWeaponHangPoint() const override;

  // Alive again: not dead, full health, full magazine, no kills.
  void Reset();
  // bulletCnt = the weapon row's bullet_cnt (0 without a row).
  void FullBullet();
  void ReduceBullet();
  // The weapon's magazine size (0 without a row).
  int GetMagazineSize() const;
  // Ignored at 0 health; restarts the "effect" child; at 0 the player's controller dies.
  void BeHit(int damage);
  // Yaw toward a screen point at once; (0, 0) turns back (to 1 degree of yaw) over 0.2 s.
  void RotateTowardsEndPos(const glm::vec2& touchPos);
  // player_pos of the current stage row, at the player's start height.
  glm::vec3 GetStartLocalPosition() const;
  // Hangs the weapon, then fills the magazine.
  void InitWeapon() override;
  // Turns the "effect" child off, stops the turn, disposes the weapon record.
  void Dispose() override;

  int hasKillNum = 0;
  eng::rx::ReactiveProperty<int> bulletCnt{0};
  eng::rx::ReactiveProperty<int> curHp{0};
  eng::tween::TweenPtr rotateTweener;

 protected:
  void GenerateWeaponModel(WeaponVo& weapon, eng::Transform& parent) override;
};

}  // namespace game
