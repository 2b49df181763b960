// A whole headless battle of the largest stage (the stage table's row with the most enemies),
// played by the auto-play bot from the battle view's show to the battle's end on the manual
// clock. Reports simulated frames per second; the target in a release build is 20,000.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>

#include "bench/battle_rig.h"

// Every heap allocation of the process is counted, so the bench reports allocations per frame.
namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

// The replacement pair is malloc and free; g++ cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t /*size*/) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void BM_BattleLargestStage(benchmark::State& state) {
  int64_t frames = 0;
  uint64_t allocations = 0;
  double seconds = 0.0;
  int stage = 0;
  for (auto _ : state) {
    state.PauseTiming();
    try {
      bench::BattleRig rig;
      stage = bench::LargestStageId();
      const auto run_frame = [&rig] { rig.engine().RunFrame(); };
      rig.Start(stage, run_frame);
      state.ResumeTiming();
      const auto started = std::chrono::steady_clock::now();
      const uint64_t allocations_before = g_allocations.load();
      int64_t battle_frames = 0;
      while (battle_frames < 36000 && rig.Frame(run_frame)) ++battle_frames;
      allocations += g_allocations.load() - allocations_before;
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      frames += battle_frames;
      state.PauseTiming();
      if (battle_frames >= 36000) {
        state.SkipWithError("the battle did not end within 36000 frames");
        break;
      }
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    state.ResumeTiming();  // the rig's teardown is outside the measured span
  }
  state.counters["stage"] = stage;
  state.counters["frames_per_battle"] = state.iterations() > 0 ? static_cast<double>(frames) / state.iterations() : 0;
  state.counters["allocations_per_frame"] = frames > 0 ? static_cast<double>(allocations) / frames : 0.0;
  state.counters["sim_frames_per_s"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
}
BENCHMARK(BM_BattleLargestStage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
