// The scheduler's tick with 1,000 pending timers that do not fire, and with one more that is
// due every tick, beside the plain loop it should stay close to: 1,000 float due-times
// compared with a clock. Each tick case also times that loop itself over as many passes and
// reports the ratio (x_plain_loop). Target: the tick with one due within 3x of the loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "client/core/singleton.h"
#include "client/timing/schedule_manager.h"
#include "engine/core/engine.h"

namespace {

constexpr int kTimers = 1000;

// The plain loop: one pass compares every due time with the advancing clock.
int PlainPass(const std::vector<float>& due, float& clock) {
  clock += 16.0F;
  int count = 0;
  for (float t : due) { count += t <= clock ? 1 : 0; }
  return count;
}

// Seconds per pass of the plain loop over `passes` passes, for the ratio beside a case.
double PlainLoopSeconds(std::int64_t passes) {
  std::vector<float> due(kTimers, 1.0e9F);
  float clock = 0.0F;
  const auto started = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < passes; ++i) {
    benchmark::DoNotOptimize(PlainPass(due, clock));
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
         static_cast<double>(passes);
}

void TickWithPending(benchmark::State& state, bool one_due) {
  eng::Engine engine;
  game::ScheduleManager* sm = game::ScheduleManager::Inst();
  int due_runs = 0;
  if (one_due) {
    sm->FrameLoop(1, game::Action::Token(&due_runs, 1, [&due_runs] { ++due_runs; }));
  }
  std::vector<int> targets(kTimers);
  int fired = 0;
  for (int i = 0; i < kTimers; ++i) {
    // Half millisecond timers, half frame timers, none due during the run.
    const game::Action action =
        game::Action::Token(&targets[static_cast<std::size_t>(i)], 1, [&fired] { ++fired; });
    if (i % 2 == 0) {
      sm->Once(1000000000, action);
    } else {
      sm->FrameOnce(1000000000, action);
    }
  }
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) { sm->update(); }
  const double per_tick = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
                          static_cast<double>(state.iterations());
  benchmark::DoNotOptimize(fired);
  benchmark::DoNotOptimize(due_runs);
  state.SetItemsProcessed(state.iterations() * kTimers);
  const double plain = PlainLoopSeconds(state.iterations());
  state.counters["x_plain_loop"] = plain > 0 ? per_tick / plain : 0.0;
  game::SingletonRegistry::DestroyAll();
}

void BM_ScheduleTick_1000Pending(benchmark::State& state) { TickWithPending(state, false); }
BENCHMARK(BM_ScheduleTick_1000Pending);

void BM_ScheduleTick_1000PendingOneDue(benchmark::State& state) { TickWithPending(state, true); }
BENCHMARK(BM_ScheduleTick_1000PendingOneDue);

void BM_PlainLoop_1000Floats(benchmark::State& state) {
  std::vector<float> due(kTimers, 1.0e9F);
  float clock = 0.0F;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PlainPass(due, clock));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTimers);
}
BENCHMARK(BM_PlainLoop_1000Floats);

}  // namespace

BENCHMARK_MAIN();
