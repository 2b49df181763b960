// The weapon record: shared id counter, muzzle effect state and muzzle position.
#include "client/battle/weapons/weapon_vo.h"

#include "client/battle/weapons/weapon_generate_manager.h"
#include "client/diagnostics/log_w.h"
#include "engine/core/game_object.h"

namespace game {

// Keeps one weapon's state apart from its model, which may arrive late or not at all. The effect
// switch is stored and applied when there is a model, and the muzzle position is read from the
// model's child. Both disposal and destruction remove the record from the manager's map, which
// holds it by raw pointer.
WeaponVo::WeaponVo(int weapon_setting_id)
    : AbsWithSettingVo<AppSettings::WeaponSetting>(
          weapon_setting_id, [](int id) { return AppSettings::WeaponSettings::Get(id); }),
      uniqueId(nextUniqueId_++) {}

WeaponVo::~WeaponVo() {
  if (WeaponGenerateManager::HasInstance()) { WeaponGenerateManager::Inst()->Forget(this); }
}

void WeaponVo::ShowOrHideEffect(bool isShow) {
  isNeedShowOrHideEffect = isShow;
  eng::GameObject* go = GetSelfGo();
  if (go == nullptr) { return; }
  if (eng::Transform* effect = go->transform().Find("effect")) { effect->gameObject()->SetActive(isShow); }
}

glm::vec3 WeaponVo::GetBulletStartPos() const {
  eng::GameObject* go = GetSelfGo();
  const AppSettings::WeaponSetting* row = GetSetting();
  const std::string path = row != nullptr ? row->bullet_hang_point : std::string();
  // A missing row leaves the path empty, so this one test covers no model, no row and no hang
  // point.
  if (go == nullptr || path.empty()) {
    LogW::Error("err:weapon selfgo null or hang_parent_path null");
    return glm::vec3(0.0F);
  }
  eng::Transform* muzzle = go->transform().Find(path);
  if (muzzle == nullptr) {
    LogW::Warning("cant find GetBulletStartPos hang_parent_path：{0}", path);
    muzzle = &go->transform();
  }
  return muzzle->position();
}

void WeaponVo::Dispose() {
  AbsWithSettingVo<AppSettings::WeaponSetting>::Dispose();
  isNeedShowOrHideEffect = false;
  selfGo = nullptr;
  *alive_ = false;
  // Runs while uniqueId is still unchanged, as Forget looks the entry up by it; the destructor's
  // later call then finds nothing to erase.
  if (WeaponGenerateManager::HasInstance()) { WeaponGenerateManager::Inst()->Forget(this); }
}

}  // namespace game
