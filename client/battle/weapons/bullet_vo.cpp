// The bullet record: its row and the shared id counter.
#include "client/battle/weapons/bullet_vo.h"

namespace game {

BulletVo::BulletVo(int bullet_setting_id)
    : AbsWithSettingVo<AppSettings::BulletSetting>(
          bullet_setting_id, [](int id) { return AppSettings::BulletSettings::Get(id); }),
      uniqueId(nextUniqueId_++) {}

void BulletVo::Dispose() {
  AbsWithSettingVo<AppSettings::BulletSetting>::Dispose();
  selfGo = nullptr;
}

}  // namespace game
