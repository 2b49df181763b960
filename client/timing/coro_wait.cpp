// CoroWait's poll: counts scaled game time, so a paused or slowed game waits longer.
#include "client/timing/coro_wait.h"

#include <limits>

#include "engine/core/engine.h"

namespace game {

bool CoroWait::keepWaiting() {
  if (const eng::Engine* engine = eng::Engine::Current()) { duration += engine->time().deltaTime; }
  return time > duration;
}

void CoroWait::ForceComplete() { duration = std::numeric_limits<float>::max(); }

}  // namespace game
