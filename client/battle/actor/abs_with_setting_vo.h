// The base of battle records: ties a runtime object to one row of a settings table (looked up
// anew on every GetSetting, so a table reload is seen at once) and to its scene object, which
// the record does not own (it belongs to an object pool and is held by handle).
#pragma once

#include <functional>
#include <utility>

#include "client/battle/actor/npc_interfaces.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace game {

template <class TSetting>
class AbsWithSettingVo : public IGetSelfGo {
 public:
  // The table's Get(int): a row pointer, null when the table has no such row.
  using SettingLookup = std::function<TSetting*(int)>;

  AbsWithSettingVo(int setting_id, SettingLookup lookup)
      : settingId(setting_id), func_getSetting(std::move(lookup)) {}
  AbsWithSettingVo(const AbsWithSettingVo&) = delete;
  AbsWithSettingVo& operator=(const AbsWithSettingVo&) = delete;
  ~AbsWithSettingVo() override = default;

  // Null when there is no lookup or the row is missing.
  TSetting* GetSetting() const { return func_getSetting ? func_getSetting(settingId) : nullptr; }
  eng::GameObject* GetSelfGo() const override { return selfGo.Get(); }
  virtual void SetSelfGo(eng::GameObject* go) { selfGo = go; }
  virtual void Dispose() {}

  eng::Handle<eng::GameObject> selfGo;
  int settingId = 0;
  SettingLookup func_getSetting;
};

}  // namespace game
