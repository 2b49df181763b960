// A wait a task can suspend on for a time: polled once per frame by the task runner, it adds
// the engine's scaled frame time and ends once the total reaches the wait. ForceComplete ends
// it at the next poll.
#pragma once

#include "engine/task/routine.h"

namespace game {

class CoroWait : public eng::IWait {
 public:
  explicit CoroWait(int milliseconds) : time(static_cast<float>(milliseconds) * 0.001F) {}
  explicit CoroWait(float seconds) : time(seconds) {}
  explicit CoroWait(double seconds) : time(static_cast<float>(seconds)) {}

  bool keepWaiting() override;
  void ForceComplete();

  float time;             // seconds to wait
  float duration = 0.0F;  // seconds waited so far
};

}  // namespace game
