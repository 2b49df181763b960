// One timer or call-later entry of the ScheduleManager. Entries are pooled and reused, so
// the tick never allocates; a dead entry (not `live`) waits in its list to go back to the pool.
// Clock values are doubles: milliseconds (or frames) after hours of play keep their precision.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/core/callback.h"

namespace game {

struct TimerHandler {
  // Hot fields first: the tick reads only these for a timer that is not due.
  double exeTime = 0.0;     // clock value (ms or frames) at or after which it fires next
  bool live = false;        // has a callback; false marks a dead entry
  bool userFrame = false;   // delay and exeTime count frames instead of milliseconds
  bool repeat = false;      // fires again after each run
  bool later = false;       // lives in the call-later list (not the timers); kept until reuse
  int heapPos = -1;         // place in its clock's due-time heap; -1 when in none
  std::uint64_t order = 0;  // creation order among the timers; the tick fires due ones by it
  double delay = 0.0;       // period in ms or frames
  std::function<void()> method;
  std::string name;  // the callback's function name, for diagnostics
  CallbackId key;    // what the entry is indexed under; kept until reuse
  // A repeating callback while it runs: moved here so that clearing or re-arming the entry
  // from inside the callback never destroys or overwrites the code that is running.
  std::function<void()> running;

  bool alive() const { return live; }

  // Drops the callback; `key` and `later` stay until the entry is reused.
  void clear() {
    live = false;
    method = nullptr;
    name.clear();
    repeat = false;
    userFrame = false;
    delay = 0.0;
    exeTime = 0.0;
  }
};

}  // namespace game
