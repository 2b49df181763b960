// The scheduler on the manual clock. Frames are set to 1/64 s (15.625 ms, exact in binary) so
// the tests can name the very tick on which a timer must fire.
#include "client/timing/schedule_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/singleton.h"
#include "engine/core/engine.h"
#include "tests/support/engine_fixture.h"

// [SECTION] allocation counter: counts operator new while armed (this program only)
namespace {
std::atomic<bool> g_count_allocs{false};
std::atomic<long> g_allocs{0};
}  // namespace

// g++ 12 pairs the inlined replacement new with libstdc++'s sized delete and warns falsely.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (g_count_allocs.load(std::memory_order_relaxed)) { g_allocs.fetch_add(1, std::memory_order_relaxed); }
  if (void* p = std::malloc(size == 0 ? 1 : size)) { return p; }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Every other form forwards to malloc/free as well, so each allocation meets its own release.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace game {
namespace {

constexpr double kStep = 1.0 / 64.0;  // seconds per frame in these tests

// A callback target with identity: each member function is one callback.
struct Probe {
  int calls = 0;
  int other_calls = 0;
  std::vector<double> fired_at;  // scheduler clock at each call
  void Fire() {
    ++calls;
    fired_at.push_back(ScheduleManager::Inst()->currTimer());
  }
  void Other() { ++other_calls; }
  Action fire() { return Action::Of(this, &Probe::Fire, "Fire"); }
  Action other() { return Action::Of(this, &Probe::Other, "Other"); }
};

class ScheduleManagerTest : public ::testing::Test, public eng::test::EngineFixture {
 protected:
  void SetUp() override {
    engine().manualClock()->SetStep(kStep);
    sm = ScheduleManager::Inst();
  }
  void TearDown() override { SingletonRegistry::DestroyAll(); }
  void Frames(int n) { Step(n); }
  // One frame that lasts `seconds` longer than a normal one.
  void LongFrame(double seconds) {
    engine().manualClock()->Advance(seconds);
    Step(1);
  }
  // Ticks until the probe fired; the 1-based tick number, or 0 when it never did.
  int TicksUntilFired(const Probe& p, int max_ticks) {
    for (int tick = 1; tick <= max_ticks; ++tick) {
      Step(1);
      if (p.calls > 0) { return tick; }
    }
    return 0;
  }

  ScheduleManager* sm = nullptr;
};

TEST_F(ScheduleManagerTest, FreshManagerReportsEmptyCountsAndOwnsAPersistentTicker) {
  EXPECT_EQ(sm->toString(), "callLater:0 handlers:0 pool:0");
  eng::GameObject* dummy = world().FindByName("[ScheduleManager]");
  ASSERT_NE(dummy, nullptr);
  EXPECT_TRUE(dummy->keptAcrossLoads());

  world().UnloadScene();
  Frames(1);
  Probe p;
  sm->Once(10, p.fire());
  Frames(2);
  EXPECT_EQ(p.calls, 1) << "the ticker must survive a scene load";
}

TEST_F(ScheduleManagerTest, ZeroOrNegativeDelayCallsAtOnceAndCreatesNothing) {
  Probe p;
  sm->Once(0, p.fire());
  sm->Loop(-5, p.fire());
  sm->FrameOnce(0, p.fire());
  EXPECT_EQ(p.calls, 3);
  EXPECT_EQ(sm->toString(), "callLater:0 handlers:0 pool:0");
}

// The tick on which a single timer fires, counted from the tick after its creation.
struct FiringCase {
  const char* what;
  float scale;
  bool frames;
  int delay;
  int expected_tick;
};

TEST_F(ScheduleManagerTest, TimerFiresOnTheFirstTickWhoseClockReachesItsTime) {
  const FiringCase cases[] = {
      // creation + 501 ms; ticks of 15.625 ms: 32 ticks = 500 ms, 33 = 515.6 ms
      {"Once 500 ms", 1.0F, false, 500, 33},
      // 1001 ms of scaled clock at 31.25 ms per tick: the 33rd tick, about 516 ms of real time
      {"Once 1000 ms at scale 2", 2.0F, false, 1000, 33},
      {"FrameOnce 10", 1.0F, true, 10, 11},
      {"FrameOnce 10 at scale 2", 2.0F, true, 10, 6},
  };
  // One probe per case: a probe at the address of an earlier, fired one would re-arm that
  // entry instead of creating a new one.
  Probe probes[std::size(cases)];
  for (size_t i = 0; i < std::size(cases); ++i) {
    const FiringCase& c = cases[i];
    Probe& p = probes[i];
    SCOPED_TRACE(c.what);
    sm->SetTimeScale(c.scale);
    Frames(1);  // created right after a tick
    if (c.frames) {
      sm->FrameOnce(c.delay, p.fire());
    } else {
      sm->Once(c.delay, p.fire());
    }
    EXPECT_EQ(TicksUntilFired(p, 100), c.expected_tick);
    Frames(40);
    EXPECT_EQ(p.calls, 1);
    sm->SetTimeScale(1.0F);
  }
}

// A timer made between ticks counts the real time since the last tick unscaled: at scale 2,
// 250 ms after a tick, Once(500) is due at clock + 250 + 501 ms. The next tick's clock grows by
// (250 + 15.625) x 2 = 531.25 ms, each later one by 31.25 ms: due on the 9th tick (a scaled gap
// would make it the 17th, a dropped one the 1st).
TEST_F(ScheduleManagerTest, ATimerMadeBetweenTicksCountsTheGapUnscaled) {
  Probe p;
  sm->SetTimeScale(2.0F);
  Frames(1);
  // 16 frames (250 ms) in which the scheduler does not tick.
  eng::GameObject* ticker = world().FindByName("[ScheduleManager]");
  ticker->SetActive(false);
  Frames(16);
  ticker->SetActive(true);
  sm->Once(500, p.fire());
  EXPECT_EQ(TicksUntilFired(p, 40), 9);
}

TEST_F(ScheduleManagerTest, SchedulingAgainReArmsTheSameEntry) {
  Probe p;
  Frames(1);
  sm->Once(500, p.fire());
  Frames(10);
  const double second_call = sm->currTimer();
  sm->Once(1000, p.fire());
  EXPECT_EQ(sm->toString(), "callLater:0 handlers:1 pool:0");
  // A re-armed timer fires exactly `delay` after the call: 64 ticks of 15.625 ms.
  EXPECT_EQ(TicksUntilFired(p, 200), 64);
  EXPECT_DOUBLE_EQ(p.fired_at.at(0), second_call + 1000.0);
  Frames(100);
  EXPECT_EQ(p.calls, 1);

  // The fired entry is dead but still indexed: scheduling again revives it in place.
  sm->Once(100, p.fire());
  EXPECT_EQ(sm->toString(), "callLater:0 handlers:1 pool:0");
  Frames(10);
  EXPECT_EQ(p.calls, 2);
}

// Timers due in one tick run in creation order (a re-armed one keeps its place), not in the
// order of their due times or clocks; what an earlier callback clears or re-arms for later
// does not run, and a timer made by a callback waits for the next tick.
TEST_F(ScheduleManagerTest, DueTimersOfOneTickRunInCreationOrderWhateverTheirDueTimes) {
  std::vector<char> ran;
  Action a, b, c, d, e, f;
  const auto make = [&](Action& slot, char name, std::function<void()> extra = {}) {
    slot = Action::Token(&ran, static_cast<std::size_t>(name), [&ran, name, extra] {
      ran.push_back(name);
      if (extra) { extra(); }
    });
  };
  make(a, 'A', [&] { sm->Clear(e); });
  make(b, 'B', [&] { sm->Once(1, f); });
  make(c, 'C', [&] { sm->Loop(100, d); });
  make(d, 'D');
  make(e, 'E');
  make(f, 'F');
  Frames(1);
  sm->Once(300, a);
  sm->FrameOnce(1, b);
  sm->Once(50, c);
  sm->Loop(100, d);
  sm->Once(200, e);
  sm->Once(250, a);  // re-armed: still first
  Frames(1);
  EXPECT_TRUE(ran.empty());
  LongFrame(0.5);  // every timer is due now
  EXPECT_EQ(std::string(ran.begin(), ran.end()), "ABC");
  Frames(1);
  EXPECT_EQ(std::string(ran.begin(), ran.end()), "ABCF");
  Frames(6);  // 109 ms later: D, re-armed by C, ran again on its new grid
  EXPECT_EQ(std::string(ran.begin(), ran.end()), "ABCFD");
}

TEST_F(ScheduleManagerTest, LoopRunsOncePerLongTickAndCatchesUpToItsGrid) {
  Probe p;
  Frames(1);
  const double created = sm->currTimer();
  sm->Loop(100, p.fire());
  LongFrame(22.0 / 64.0);  // a tick of 359.375 ms
  EXPECT_EQ(p.calls, 1);
  // Next run: the first grid point created + 101 + k*100 not before 359.375, i.e. +401.
  Frames(2);  // clock 390.6
  EXPECT_EQ(p.calls, 1);
  Frames(1);  // clock 406.25
  ASSERT_EQ(p.calls, 2);
  EXPECT_DOUBLE_EQ(p.fired_at[1] - created, 406.25);
  Frames(6);  // 500.0: due at 501, not yet
  EXPECT_EQ(p.calls, 2);
  Frames(1);
  EXPECT_EQ(p.calls, 3);
}

TEST_F(ScheduleManagerTest, ScaleZeroStopsEverythingAndTheStoppedTimeIsNotCounted) {
  Probe p;
  Probe later;
  Frames(1);
  sm->Once(200, p.fire());  // due at creation + 201
  Frames(5);                // 78.125 ms
  sm->SetTimeScale(0.0F);
  const double stopped_at = sm->currTimer();
  sm->callLater(later.fire());
  Frames(100);
  LongFrame(10.0);
  EXPECT_EQ(p.calls, 0);
  EXPECT_EQ(later.calls, 0);
  EXPECT_EQ(sm->currTimer(), stopped_at);

  sm->SetTimeScale(1.0F);
  // 122.875 ms were left: 8 ticks (125 ms), not fewer.
  EXPECT_EQ(TicksUntilFired(p, 50), 8);
  EXPECT_EQ(later.calls, 1);
}

TEST_F(ScheduleManagerTest, ClocksKeepMillisecondsAfterTenHours) {
  LongFrame(10.0 * 3600.0);
  Frames(1);
  EXPECT_DOUBLE_EQ(sm->delta(), 15.625);
  Probe p;
  sm->Once(500, p.fire());
  EXPECT_EQ(TicksUntilFired(p, 100), 33);
  Probe loop;
  sm->Loop(1000, loop.fire());
  Frames(64 * 60);  // one more minute
  EXPECT_EQ(loop.calls, 59) << "one run per second, the first 1001 ms after creation";
  EXPECT_DOUBLE_EQ(sm->delta(), 15.625);
}

TEST_F(ScheduleManagerTest, CallLaterRunsOnceAfterTheNextTicksTimersAndChainsInTheSameTick) {
  int order = 0;
  int first_runs = 0;
  int chained_runs = 0;
  int chained_order = 0;
  int timer_order = 0;
  const Action chain = Action::Token(&chained_runs, 1, [&] {
    chained_order = ++order;
    ++chained_runs;
  });
  const Action first = Action::Token(&first_runs, 1, [&] {
    ++first_runs;
    sm->callLater(chain);  // requested while call-laters run: same tick
  });
  sm->FrameOnce(1, Action::Token(&timer_order, 1, [&] { timer_order = ++order; }));  // 2nd tick
  Frames(1);
  sm->callLater(first);
  sm->callLater(first);
  EXPECT_EQ(sm->toString(), "callLater:1 handlers:1 pool:0");
  Frames(1);
  EXPECT_EQ(first_runs, 1);
  EXPECT_EQ(chained_runs, 1);
  EXPECT_LT(timer_order, chained_order) << "call-laters run after the timers of the tick";
  EXPECT_EQ(sm->toString(), "callLater:0 handlers:1 pool:2");
  Frames(3);
  EXPECT_EQ(first_runs, 1);
  EXPECT_EQ(chained_runs, 1);
}

// A call-later that requests itself on every run never let the tick end. One tick runs at most
// the cap, names the callback in an error, and leaves the rest for the next tick. (The callback
// stops after 2.5 caps, so without the cap this fails instead of hanging.)
TEST_F(ScheduleManagerTest, CallLatersOfOneTickAreCappedNamingTheCallback) {
  const int cap = static_cast<int>(ScheduleManager::kMaxCallLatersPerTick);
  int runs = 0;
  Action again;
  again = Action::Token(
      &runs, 1,
      [&] {
        if (++runs < cap * 5 / 2) { sm->callLater(again); }
      },
      "RequestsItself");
  sm->callLater(again);
  Frames(1);
  EXPECT_EQ(runs, cap);
  EXPECT_EQ(
      LogCount("call-laters ran in one tick; 'RequestsItself' and the 0 after it wait for the next tick"), 1);
  Frames(1);
  EXPECT_EQ(runs, 2 * cap);
  Frames(1);
  EXPECT_EQ(runs, cap * 5 / 2);
  EXPECT_EQ(LogCount("call-laters ran in one tick"), 2);
  EXPECT_EQ(sm->toString().substr(0, 12), "callLater:0 ");
}

TEST_F(ScheduleManagerTest, CallLaterIsRefusedOnlyWhileTheCallbackHasALiveEntry) {
  Probe p;
  sm->Loop(1000, p.other());
  sm->callLater(p.other());  // a live timer: ignored
  Frames(2);
  EXPECT_EQ(p.other_calls, 0);

  // A fired one-shot stays indexed until compaction; it must not swallow the request.
  sm->Once(10, p.fire());
  Frames(2);
  ASSERT_EQ(p.calls, 1);
  sm->callLater(p.fire());
  Frames(1);
  EXPECT_EQ(p.calls, 2);

  // A timer asked for while a call-later is pending replaces it: one entry per callback.
  Probe q;
  sm->callLater(q.fire());
  sm->Once(100, q.fire());
  Frames(1);
  EXPECT_EQ(q.calls, 0);
  Frames(10);
  EXPECT_EQ(q.calls, 1);
}

TEST_F(ScheduleManagerTest, ClearClearAllAndRunNow) {
  Probe a;
  Probe b;
  sm->Clear(a.fire());  // no entry: nothing happens
  sm->Loop(10, a.fire());
  sm->Loop(10, a.other());
  sm->Loop(10, b.fire());
  sm->callLater(Action::Token(&a, 7, [&] { ++a.other_calls; }));
  sm->clearAll(nullptr);
  sm->clearAll(&a);  // both timers of a, not its call-later
  Frames(3);
  EXPECT_EQ(a.calls, 0);
  EXPECT_EQ(a.other_calls, 1);
  EXPECT_GT(b.calls, 0);

  sm->Clear(b.fire());
  const int b_calls = b.calls;
  Frames(3);
  EXPECT_EQ(b.calls, b_calls);

  // runTimer runs a live timer now and stops it; runCallLater likewise for a call-later.
  Probe c;
  sm->Loop(1000, c.fire());
  sm->runTimer(c.fire());
  EXPECT_EQ(c.calls, 1);
  sm->callLater(c.other());
  sm->runCallLater(c.other());
  EXPECT_EQ(c.other_calls, 1);
  Frames(200);
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(c.other_calls, 1);
  sm->runTimer(c.fire());  // no live entry any more
  EXPECT_EQ(c.calls, 1);
}

TEST_F(ScheduleManagerTest, CallbacksMayClearOrReArmTheirOwnEntry) {
  int loop_runs = 0;
  int once_runs = 0;
  const std::vector<int> payload(64, 7);  // a capture too big for small-buffer storage
  Action self_clearing;
  self_clearing = Action::Token(&loop_runs, 1, [&, payload] {
    loop_runs += payload[0] - 6;
    sm->Clear(self_clearing);
    if (loop_runs == 1) {
      sm->callLater(self_clearing);  // its entry is dead now: accepted
    }
  });
  Action self_arming;
  self_arming = Action::Token(&once_runs, 1, [&, payload] {
    once_runs += payload[63] - 6;
    if (once_runs < 3) { sm->FrameOnce(1, self_arming); }
  });
  sm->FrameLoop(1, self_clearing);
  sm->FrameOnce(1, self_arming);
  Frames(12);
  EXPECT_EQ(loop_runs, 2) << "once as a timer, once as the call-later it asked for";
  EXPECT_EQ(once_runs, 3);
}

// The tick is driven directly here, so the exception is seen by the test and not caught at
// the engine's component boundary.
TEST_F(ScheduleManagerTest, ACallbackExceptionPassesOutAndTheRestRunsNextTick) {
  Probe after;
  sm->FrameOnce(1, Action::Token(&after, 1, [] { throw std::runtime_error("timer failed"); }));
  sm->FrameOnce(1, after.fire());
  sm->update();
  EXPECT_THROW(sm->update(), std::runtime_error);
  EXPECT_EQ(after.calls, 0);
  sm->update();
  EXPECT_EQ(after.calls, 1);

  Probe later_a;
  Probe later_c;
  sm->callLater(later_a.fire());
  sm->callLater(Action::Token(&later_c, 9, [] { throw std::runtime_error("call-later failed"); }));
  sm->callLater(later_c.fire());
  EXPECT_THROW(sm->update(), std::runtime_error);
  EXPECT_EQ(later_a.calls, 1);
  EXPECT_EQ(later_c.calls, 0);
  EXPECT_EQ(sm->toString(), "callLater:1 handlers:2 pool:2");
  sm->update();
  EXPECT_EQ(later_a.calls, 1);
  EXPECT_EQ(later_c.calls, 1);
  EXPECT_EQ(sm->toString(), "callLater:0 handlers:2 pool:3") << "each entry back in the pool once";
}

TEST_F(ScheduleManagerTest, DeadEntriesGoBackToThePoolWhenMoreThanThirtyAreMet) {
  std::vector<Probe> probes(31);
  for (Probe& p : probes) { sm->FrameOnce(1, p.fire()); }
  Frames(2);  // all fire on this tick and stay in the list, dead
  EXPECT_EQ(sm->toString(), "callLater:0 handlers:31 pool:0");
  Frames(1);  // 31 dead entries met: compacted
  EXPECT_EQ(sm->toString(), "callLater:0 handlers:0 pool:31");
  for (Probe& p : probes) { sm->FrameOnce(1, p.other()); }
  EXPECT_EQ(sm->toString(), "callLater:0 handlers:31 pool:0") << "entries are reused";
}

TEST_F(ScheduleManagerTest, SteadyTicksAllocateNothing) {
  int runs = 0;
  std::vector<Probe> pending(1000);
  for (Probe& p : pending) { sm->Once(1000000, p.fire()); }
  std::vector<Probe> looping(50);
  for (size_t i = 0; i < looping.size(); ++i) {
    sm->FrameLoop(1 + static_cast<int>(i % 3), Action::Token(&looping[i], 1, [&runs] { ++runs; }));
  }
  Frames(5);
  g_allocs = 0;
  g_count_allocs = true;
  for (int i = 0; i < 300; ++i) {
    sm->update();  // includes a compaction at frame 200
  }
  g_count_allocs = false;
  EXPECT_EQ(g_allocs.load(), 0);
  EXPECT_GT(runs, 300);
}

}  // namespace
}  // namespace game
