// The player data module: creates the proxy (which loads the record), binds the record's
// save step, credits the gold that battle coins deliver and answers the save request message.
// Created once by the Load state; lives for the run.
#pragma once

#include "client/core/singleton.h"
#include "engine/rx/disposable.h"
#include "engine/rx/reactive_property.h"

namespace game {

class PlayerManager : public Singleton<PlayerManager> {
 public:
  PlayerManager() = default;
  ~PlayerManager() override;

  eng::rx::ReactiveProperty<bool> NeedSaving{false};
  bool isInit = false;  // set once the proxy and its record exist

  void OnCreate() override;
  // PLAYER_SAVE_DATA: saves the record once the module is set up, then clears NeedSaving.
  void SavePlayerData();

  // gold + value, held to the 32-bit range instead of wrapping.
  static int AddGold(int gold, int value);

 private:
  eng::rx::Disposable goldSubscription_;
};

}  // namespace game
