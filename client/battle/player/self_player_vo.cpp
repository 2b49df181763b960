// The player's battle record: magazine, health, the hit effect and the turn toward touches.
#include "client/battle/player/self_player_vo.h"

#include <algorithm>
#include <cmath>

#include "app_settings/stage_settings.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/battle/weapons/weapon_generate_manager.h"
#include "client/core/const.h"
#include "client/settings/app_settings_helper.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/tween/scene_tweens.h"

namespace game {

namespace {

// Keeps the player's health and ammunition as reactive values, filled from settings rows and never
// reduced below zero. A missing row counts as 0 or an empty string, so the record still works
// without settings. Health is filled on construction, while the magazine size comes from the
// weapon record and is filled by InitWeapon or Reset. A hit flows through BeHit to the model's
// effect child and, at zero health, on to the manager's PlayerDeath. Turning and effects need a
// model and are skipped while GetSelfGo gives null.
eng::GameObject* EffectChild(eng::GameObject* go) {
  if (go == nullptr) { return nullptr; }
  eng::Transform* t = go->transform().Find(Const::Player_Effect_Path);
  return t != nullptr ? t->gameObject() : nullptr;
}

}  // namespace

SelfPlayerVo::SelfPlayerVo()
    : NpcVo<AppSettings::GlobalSelfSetting, WeaponVo>(
          1, [](int id) { return AppSettings::GlobalSelfSettings::Get(id); }, 0) {
  curHp.SetValue(GetTotalHP());
}

int SelfPlayerVo::GetTotalHP() const {
  const auto* row = GetSetting();
  return row != nullptr ? row->hp : 0;
}

int SelfPlayerVo::GetWeaponSettingId() const {
  const auto* row = GetSetting();
  return row != nullptr ? row->weapon_id : 0;
}

std::string SelfPlayerVo::GetWeaponHangPoint() const {
  const auto* row = GetSetting();
  return row != nullptr ? row->weapon_hang_point : std::string();
}

int SelfPlayerVo::GetMagazineSize() const {
  const AppSettings::WeaponSetting* row = weaponVo ? weaponVo->GetSetting() : nullptr;
  return row != nullptr ? row->bullet_cnt : 0;
}

void SelfPlayerVo::Reset() {
  isDeath = false;
  curHp.SetValue(GetTotalHP());
  FullBullet();
  hasKillNum = 0;
}

void SelfPlayerVo::FullBullet() { bulletCnt.SetValue(GetMagazineSize()); }

void SelfPlayerVo::ReduceBullet() { bulletCnt.SetValue(std::max(0, bulletCnt.Value() - 1)); }

void SelfPlayerVo::BeHit(int damage) {
  // Once health is 0 later hits stop here, so PlayerDeath is called for the killing hit alone
  // until health is refilled.
  if (curHp.Value() <= 0) { return; }
  // With 30 health and 50 damage the difference is -20, which is stored as 0, so the equality test
  // below recognises the death.
  curHp.SetValue(std::max(0, curHp.Value() - damage));
  if (eng::GameObject* effect = EffectChild(GetSelfGo())) {
    // Switching off and on again restarts the effect even when an earlier hit left it active.
    effect->SetActive(false);
    effect->SetActive(true);
  }
  if (curHp.Value() == 0 && SelfBattlePlayerManager::HasInstance()) {
    SelfBattlePlayerManager::Inst()->PlayerDeath();
  }
}

void SelfPlayerVo::RotateTowardsEndPos(const glm::vec2& touchPos) {
  // A turn back that is still running would overwrite the new yaw on later frames, so it is
  // stopped where it stands.
  if (rotateTweener) {
    rotateTweener->Kill(false);
    rotateTweener.reset();
  }
  eng::GameObject* go = GetSelfGo();
  if (go == nullptr) { return; }
  if (touchPos != glm::vec2(0.0F)) {
    eng::Camera* camera = eng::Camera::main();
    if (camera == nullptr) { return; }
    const float own_x = camera->WorldToScreenPoint(go->transform().position()).x;
    const float width = static_cast<float>(std::max(1, camera->pixelWidth()));
    // The yaw depends on the sideways distance as a share of the screen width. With a width of
    // 1000, the player at x 500 and a touch at x 1000, atan(0.5) is about 0.464 rad, or 26.6
    // degrees. 57.29578 converts radians to degrees.
    const float angle = std::atan((touchPos.x - own_x) / width);
    go->transform().SetLocalEulerAngles(glm::vec3(0.0F, angle * 57.29578F, 0.0F));
  } else {
    rotateTweener = eng::tween::DOLocalRotate(go->transform(), glm::vec3(0.0F, 1.0F, 0.0F), 0.2F,
                                              eng::tween::RotateMode::Fast);
  }
}

glm::vec3 SelfPlayerVo::GetStartLocalPosition() const {
  std::shared_ptr<VOLevel> level = ScenesManager::Inst()->GetLevelInfo();
  const AppSettings::StageSetting* stage = level ? level->GetSetting() : nullptr;
  if (stage == nullptr) { return glm::vec3(0.0F, Const::player_pos_y, 0.0F); }
  return AppSettingsHelper::GetStartPosByConfigSettingString(stage->player_pos, Const::player_pos_y);
}

void SelfPlayerVo::InitWeapon() {
  NpcVo<AppSettings::GlobalSelfSetting, WeaponVo>::InitWeapon();
  FullBullet();
}

void SelfPlayerVo::GenerateWeaponModel(WeaponVo& weapon, eng::Transform& parent) {
  WeaponGenerateManager::Inst()->GenerateWeaponPrefab(weapon, parent);
}

void SelfPlayerVo::Dispose() {
  if (eng::GameObject* effect = EffectChild(GetSelfGo())) { effect->SetActive(false); }
  // The tween drives the model's transform, so it is stopped before the base class disposes of the
  // rest.
  if (rotateTweener) {
    rotateTweener->Kill(false);
    rotateTweener.reset();
  }
  NpcVo<AppSettings::GlobalSelfSetting, WeaponVo>::Dispose();
}

}  // namespace game
