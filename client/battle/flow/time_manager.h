// The battle clock: counts whole seconds from GAME_BATTLE_START to GAME_BATTLE_END and sends
// UI_TIME_REFRESH with the count once a second. It has no say in the outcome (no time limit).
// One module for the whole run; the running subscription lives for one battle.
// While the application is paused (focus lost, minimised) the game's timers stand still too:
// game time stops by itself, and the schedule manager's real-time clock is held, so no enemy
// keeps firing at a player who is not looking.
#pragma once

#include <cstdint>
#include <optional>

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
  // The engine's application pause: holds the schedule manager's clock (time scale 0) and
  // gives it back its scale on resume; logs the battle time and the player's health.
  void OnApplicationPause(bool paused);

  eng::rx::Disposable timeDisposable;
  int timeCnt = 0;

 private:
  void* pauseEngine_ = nullptr;  // the engine whose pause signal is connected
  uint64_t pauseToken_ = 0;
  std::optional<float> heldScale_;  // the scheduler's scale while held
};

}  // namespace game
