// The record of one actor's weapon: its weapon.k row, a unique id from a counter shared by all
// weapon records (restarted when a battle ends), and the remembered muzzle-effect state, so an
// effect asked for before the model arrived is applied when it does.
#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "app_settings/weapon_settings.h"
#include "client/battle/actor/abs_with_setting_vo.h"

namespace game {

class WeaponVo : public AbsWithSettingVo<AppSettings::WeaponSetting>, public IWithUniqueId {
 public:
  // Takes the next shared id; the lookup is WeaponSettings::Get.
  explicit WeaponVo(int weapon_setting_id);
  ~WeaponVo() override;

  int GetUniqueId() const override { return uniqueId; }
  // Remembers isShow and sets the model's "effect" child active or inactive when there is one.
  void ShowOrHideEffect(bool isShow);
  // World position of the muzzle child (bullet_hang_point); the model's own position when the
  // path is missing (warning); (0, 0, 0) with an error without model or path.
  glm::vec3 GetBulletStartPos() const;
  // Forgets the model and the effect state.
  void Dispose() override;

  // The shared counter: the next record's id, and its restart at a battle's end.
  static int PeekNextUniqueId() { return nextUniqueId_; }
  static void ResetUniqueIdCounter() { nextUniqueId_ = 0; }
  // Expires when the record is disposed or destroyed: a model arriving later is not attached.
  std::weak_ptr<bool> AliveToken() const { return alive_; }

  int uniqueId = 0;
  bool isNeedShowOrHideEffect = false;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  static inline int nextUniqueId_ = 0;
};

}  // namespace game
