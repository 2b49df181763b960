// The current stage of the local player: an id of the stage table. Held by the player record
// through a shared pointer, so the stage can advance in place without a change notification
// while a new battle's level replaces the whole object.
#pragma once

#include "client/player/binary_io.h"

namespace AppSettings {
class StageSetting;
}

namespace game {

class VOLevel {
 public:
  int settingId = 1;

  VOLevel() = default;
  explicit VOLevel(int setting_id) : settingId(setting_id) {}

  // The stage table's row for settingId; null when the table has no such row.
  AppSettings::StageSetting* GetSetting() const;

  // One i32: settingId.
  void Write(BinaryWriter& w) const;
  void Read(BinaryReader& r);

  bool operator==(const VOLevel&) const = default;
};

}  // namespace game
