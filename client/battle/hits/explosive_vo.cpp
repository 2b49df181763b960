// The explosive record.
#include "client/battle/hits/explosive_vo.h"

namespace game {

// Finds its settings row through the lookup given to the base; disposal drops the model handle
// without recovering the model.
ExplosiveVo::ExplosiveVo(int settingId_in, int uniqueId_in)
    : AbsWithSettingVo(settingId_in, [](int id) { return AppSettings::ExplosiveSettings::Get(id); }),
      uniqueId(uniqueId_in) {}

void ExplosiveVo::Dispose() {
  AbsWithSettingVo::Dispose();
  selfGo = {};
}

}  // namespace game
