// Stage lookup and the serialised form of the player's current stage.
#include "client/player/vo_level.h"

#include "app_settings/stage_settings.h"

namespace game {

AppSettings::StageSetting* VOLevel::GetSetting() const { return AppSettings::StageSettings::Get(settingId); }

void VOLevel::Write(BinaryWriter& w) const { w.WriteI32(settingId); }

void VOLevel::Read(BinaryReader& r) { settingId = r.ReadI32("levelInfo.settingId"); }

}  // namespace game
