// The scheduler's tick with 1,000 pending timers that do not fire, beside the plain loop it
// should stay close to: 1,000 float due-times compared with a clock. Target: the tick within
// 5x of its plain loop, both measured in the same run. A third case adds one timer that is
// due every tick, which makes the tick walk the whole list.
#include <benchmark/benchmark.h>

#include <vector>

#include "client/core/singleton.h"
#include "client/timing/schedule_manager.h"
#include "engine/core/engine.h"

namespace {

constexpr int kTimers = 1000;

void TickWithPending(benchmark::State& state, bool one_due) {
  eng::Engine engine;
  game::ScheduleManager* sm = game::ScheduleManager::Inst();
  int due_runs = 0;
  if (one_due) sm->FrameLoop(1, game::Action::Token(&due_runs, 1, [&due_runs] { ++due_runs; }));
  std::vector<int> targets(kTimers);
  int fired = 0;
  for (int i = 0; i < kTimers; ++i) {
    // Half millisecond timers, half frame timers, none due during the run.
    const game::Action action = game::Action::Token(&targets[static_cast<std::size_t>(i)], 1, [&fired] { ++fired; });
    if (i % 2 == 0) {
      sm->Once(1000000000, action);
    } else {
      sm->FrameOnce(1000000000, action);
    }
  }
  for (auto _ : state) {
    sm->update();
  }
  benchmark::DoNotOptimize(fired);
  benchmark::DoNotOptimize(due_runs);
  state.SetItemsProcessed(state.iterations() * kTimers);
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
    clock += 16.0F;
    int count = 0;
    for (float t : due) count += t <= clock ? 1 : 0;
    benchmark::DoNotOptimize(count);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTimers);
}
BENCHMARK(BM_PlainLoop_1000Floats);

}  // namespace

BENCHMARK_MAIN();
