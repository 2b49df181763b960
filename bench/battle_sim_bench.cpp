// A whole headless battle of the largest stage (the stage table's row with the most enemies),
// played by the auto-play bot from the battle view's show to the battle's end on the manual
// clock. Reports simulated frames per second; the target in a release build is 20,000.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <exception>

#include "bench/battle_rig.h"

namespace {

void BM_BattleLargestStage(benchmark::State& state) {
  int64_t frames = 0;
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
      int64_t battle_frames = 0;
      while (battle_frames < 36000 && rig.Frame(run_frame)) ++battle_frames;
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
  state.counters["frames_per_battle"] = state.iterations() > 0 ? static_cast<double>(frames) / static_cast<double>(state.iterations()) : 0;
  state.counters["sim_frames_per_s"] = seconds > 0 ? static_cast<double>(frames) / seconds : 0.0;
}
BENCHMARK(BM_BattleLargestStage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
