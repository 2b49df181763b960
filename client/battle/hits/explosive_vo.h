// The battle record of one explosive (a barrel or a car): its row of explosive.k, its unique
// id and its model (not owned: it belongs to the explosive manager's pool).
#pragma once

#include "app_settings/explosive_settings.h"
#include "client/battle/actor/abs_with_setting_vo.h"
#include "client/battle/actor/npc_interfaces.h"

namespace game {

class ExplosiveVo : public AbsWithSettingVo<AppSettings::ExplosiveSetting>, public IWithUniqueId {
 public:
  ExplosiveVo(int settingId, int uniqueId);
  int GetUniqueId() const override { return uniqueId; }
  // Forgets the model.
  void Dispose() override;

  int uniqueId = 0;
};

}  // namespace game
