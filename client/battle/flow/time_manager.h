// The battle clock: counts whole seconds from GAME_BATTLE_START to GAME_BATTLE_END and sends
// UI_TIME_REFRESH with the count once a second. It has no say in the outcome (no time limit).
// One module for the whole run; the running subscription lives for one battle.
#pragma once

#include "client/core/singleton.h"
#include "engine/rx/disposable.h"

namespace game {

class TimeManager : public Singleton<TimeManager> {
 public:
  TimeManager() = default;
  TimeManager(const TimeManager&) = delete;
  TimeManager& operator=(const TimeManager&) = delete;
  ~TimeManager() override;
  // Observes GAME_BATTLE_START and GAME_BATTLE_END.
  void OnCreate() override;

  // timeCnt = 0 and a new one-second repeating tick (game time); a clock already running is
  // stopped first, so there is never more than one.
  void BattleStart();
  // Stops the latest clock.
  void BattleEnd(bool isSucc);

  eng::rx::Disposable timeDisposable;
  int timeCnt = 0;
};

}  // namespace game
