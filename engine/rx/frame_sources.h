// Streams driven by the current engine's frame loop: per-frame ticks (the engine's frame
// count as the value), frame timers and timers on game time. Subscribing without a running
// engine fails the subscription with an error; disposing disconnects from the frame signal.
#pragma once

#include <cstdint>

#include "engine/rx/observable.h"

namespace eng::rx {

// One value per engine update / fixed step / late update: the frame count.
Observable<int64_t> EveryUpdate();
Observable<int64_t> EveryFixedUpdate();
Observable<int64_t> EveryLateUpdate();

// 0 in the update of the frame frames after the subscription's frame, then completion
// (frames <= 0: the next update). Subscribing between frames counts for the frame that runs next.
Observable<int64_t> TimerFrame(int frames);
// 0 in the first update at least seconds of game time (time-scaled, stopped while paused)
// after subscribing, then completion; real_time = true counts unscaled time. A negative or
// non-finite length counts as 0.
Observable<int64_t> Timer(double seconds, bool real_time = false);
// 0, 1, 2, ... every seconds of game time (at most one value per update); real_time as above.
// A length <= 0 gives one value per update.
Observable<int64_t> Interval(double seconds, bool real_time = false);

}  // namespace eng::rx
