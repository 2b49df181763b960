// The record of one enemy bullet: its bullet.k row and a unique id from a counter shared by all
// bullet records (restarted when a battle ends). The bullet object is named by that id.
#pragma once

#include "app_settings/bullet_settings.h"
#include "client/battle/actor/abs_with_setting_vo.h"

namespace game {

class BulletVo : public AbsWithSettingVo<AppSettings::BulletSetting>, public IWithUniqueId {
 public:
  // Takes the next shared id; the lookup is BulletSettings::Get.
  explicit BulletVo(int bullet_setting_id);

  int GetUniqueId() const override { return uniqueId; }
  void Dispose() override;

  static int PeekNextUniqueId() { return nextUniqueId_; }
  static void ResetUniqueIdCounter() { nextUniqueId_ = 0; }

  int uniqueId = 0;

 private:
  static inline int nextUniqueId_ = 0;
};

}  // namespace game
