// The local player record: name, id, the global mute flag, the current stage and the gold.
// The changing values are reactive properties, so views and modules see every change; once
// bound (BindOnce) every change also asks the proxy to save. One record lives for the run,
// owned by ProxyPlayer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/player/binary_io.h"
#include "client/player/vo_level.h"
#include "engine/rx/disposable.h"
#include "engine/rx/reactive_property.h"

namespace game {

class VOPlayer {
 public:
  VOPlayer();
  VOPlayer(const VOPlayer&) = delete;
  VOPlayer& operator=(const VOPlayer&) = delete;
  ~VOPlayer();

  std::string name;
  int playerID = 0;
  eng::rx::ReactiveProperty<bool> isMute{false};
  // Never null while the client keeps it; assigning a new level notifies, PassCurLevel does not.
  eng::rx::ReactiveProperty<std::shared_ptr<VOLevel>> levelInfo;
  eng::rx::ReactiveProperty<int> gold{0};
  // The highest stage id the player has reached: never below levelInfo's stage (every new or
  // advanced level raises it), never lowered by playing an earlier stage. The lobby's stage
  // select offers the stages up to it.
  int maxLevelId = 1;

  // Subscribes the proxy's save step to isMute, levelInfo and gold (each property hands over
  // its current value at once, so this asks for one save). A second call does nothing.
  void BindOnce();
  bool IsBound() const { return !bindings_.empty(); }

  // Moves levelInfo to the next stage of the stage table, in place: after the last stage
  // comes the first. levelInfo's subscribers are not told; a bound record asks for a save.
  void PassCurLevel();

  // Fields in this order: name (string), playerID (i32), isMute (u8), levelInfo (VOLevel),
  // gold (i32), maxLevelId (i32, from version 2). A null levelInfo is written as stage 1. Read
  // replaces this record's values; a version 1 record takes its stored stage as maxLevelId.
  static constexpr std::uint32_t kRecordVersion = 2;
  void Write(BinaryWriter& w) const;
  void Read(BinaryReader& r, std::uint32_t version = kRecordVersion);

  // Same name, id, flag, stage, gold and highest stage (levels compared by value).
  bool Equals(const VOPlayer& other) const;

 private:
  void RaiseMaxLevel();

  std::vector<eng::rx::Disposable> bindings_;
  eng::rx::Disposable max_tracking_;
};

}  // namespace game
