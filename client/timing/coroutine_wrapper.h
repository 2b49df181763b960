// One task started through the CoroutineManager: the task itself until the wrapper routine
// takes it over, its key, the completion flag the sweep looks at, and the runner's handle.
// Wrappers come from the manager's pool and go back to it once the task is done or stopped.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/task/routine.h"
#include "engine/task/routine_runner.h"

namespace game {

struct CoroutineWrapper {
  std::optional<eng::Routine> enumerator;  // handed to the runner by the wrapper's first step
  bool IsComplete = false;                 // the task ran to its end
  uint64_t Key = 0;                        // single-instance: from the task's name; else unique
  eng::RoutineHandle coroutine;            // the runner's handle of the wrapper routine
};

}  // namespace game
