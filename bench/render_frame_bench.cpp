// Frame time of a battle rendered offscreen at 640 x 1136 through the GL renderer (the scene's
// camera passes and the UI), beside the headless simulation time of the same frames (same
// stage, same seed, same bot) and an empty frame (clear and finish) on the same context, all
// in the same run. Reports median frame times and the rendered frame's ratio to the empty
// frame (the figure that holds across machines; docs/performance.md keeps them). Skips with a
// message when no GL context can be made.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop_output.h"
#include "bench/battle_rig.h"

namespace {

constexpr int64_t kMaxFrames = 36000;

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t mid = v.size() / 2;
  return v.size() % 2 == 1 ? v[mid] : (v[mid - 1] + v[mid]) / 2.0;
}
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

using Clock = std::chrono::steady_clock;

// The largest stage's battle; each frame's wall time (frame() included) goes into times, in ms.
// Returns an empty string or what went wrong.
std::string PlayBattle(bench::BattleRig& rig, const std::function<void()>& frame, std::vector<double>& times) {
  rig.Start(bench::LargestStageId(), frame);
  const auto timed = [&] {
    const auto t0 = Clock::now();
    frame();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  };
  while (static_cast<int64_t>(times.size()) < kMaxFrames && rig.Frame(timed)) {
  }
  return static_cast<int64_t>(times.size()) >= kMaxFrames ? "the battle did not end within 36000 frames" : "";
}

void Report(benchmark::State& state, const std::vector<double>& times, const std::string& prefix) {
  const double median = Median(times);
  state.counters[prefix + "frames"] = static_cast<double>(times.size());
  state.counters[prefix + "median_ms"] = median;
  state.counters[prefix + "p95_ms"] = Percentile(times, 0.95);
  state.counters[prefix + "fps_at_median"] = median > 0 ? 1000.0 / median : 0.0;
}

// Rendered frames: platform events, clear, the engine's frame with its camera passes, the UI
// draw, then glFinish so the software rasteriser's queued work counts in the frame.
void BM_BattleFrameRendered(benchmark::State& state) {
  std::vector<double> rendered;
  std::vector<double> simulated;
  std::vector<double> empty;
  // Where a rendered frame goes: clear, the engine's frame (scene passes), the UI, the GL finish.
  std::vector<double> phases[4];
  for (auto _ : state) {
    rendered.clear();
    simulated.clear();
    empty.clear();
    std::string error;
    try {
      bench::BattleRig rig;
      std::unique_ptr<parapet::DesktopOutput> output;
      try {
        output = std::make_unique<parapet::DesktopOutput>(parapet::DesktopOutput::Mode::Offscreen);
      } catch (const std::exception& e) {
        state.SkipWithError((std::string("no GL context, rendering not measured: ") + e.what()).c_str());
        return;
      }
      const auto lap = [](Clock::time_point& t0, std::vector<double>& into) {
        const auto t1 = Clock::now();
        into.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        t0 = t1;
      };
      const auto frame = [&] {
        auto t0 = Clock::now();
        output->BeginFrame(rig.engine());
        lap(t0, phases[0]);
        rig.engine().RunFrame();
        lap(t0, phases[1]);
        output->EndFrame();
        lap(t0, phases[2]);
        glFinish();
        lap(t0, phases[3]);
      };
      error = PlayBattle(rig, frame, rendered);
      // The floor of the same run: a frame that only clears the screen and waits for the GL.
      for (int i = 0; i < 300; ++i) {
        const auto t0 = Clock::now();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        empty.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
      rig.Shutdown();  // the client goes while the GL context still lives
      output.reset();
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (error.empty()) {
      try {
        bench::BattleRig rig;
        error = PlayBattle(rig, [&rig] { rig.engine().RunFrame(); }, simulated);
      } catch (const std::exception& e) {
        error = e.what();
      }
    }
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(Median(rendered) / 1000.0);
  }
  Report(state, rendered, "render_");
  Report(state, simulated, "sim_");
  const double floor = Median(empty);
  state.counters["empty_frame_median_ms"] = floor;
  state.counters["render_x_empty_frame"] = floor > 0 ? Median(rendered) / floor : 0.0;
  const double sim = Median(simulated);
  state.counters["render_x_sim_frame"] = sim > 0 ? Median(rendered) / sim : 0.0;
  const char* names[4] = {"clear", "engine", "ui", "finish"};
  for (int i = 0; i < 4; ++i) state.counters[std::string("render_") + names[i] + "_median_ms"] = Median(phases[i]);
}
BENCHMARK(BM_BattleFrameRendered)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
