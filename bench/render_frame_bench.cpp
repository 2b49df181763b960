// Frame time of a battle rendered offscreen at 640 x 1136 through the GL renderer (the scene's
// camera passes and the UI), beside the headless simulation time of the same frames (same
// stage, same seed, same bot) and an empty frame (clear and finish) on the same context, all
// in the same run. Reports median frame times and the rendered frame's ratio to the empty
// frame (the figure that holds across machines; docs/performance.md keeps them). Skips with a
// message when no GL context can be made.
// PARAPET_RENDER_SHOTS=DIR writes every 150th rendered frame to DIR/frame_NNNNN.png (after the
// frame is timed), so two builds' pictures can be compared at the same frames;
// PARAPET_RENDER_FRAMES=N stops the rendered battle after N frames (quick A/B runs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop_output.h"
#include "bench/battle_rig.h"
#include "engine/render/render_context.h"

namespace {

constexpr int64_t kMaxFrames = 36000;
constexpr int64_t kShotEvery = 150;

// A positive whole number from the environment, or fallback.
int64_t EnvCount(const char* name, int64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') { return fallback; }
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  return end != nullptr && *end == '\0' && value > 0 ? value : fallback;
}

double Median(std::vector<double> v) {
  if (v.empty()) { return 0.0; }
  std::sort(v.begin(), v.end());
  const size_t mid = v.size() / 2;
  return v.size() % 2 == 1 ? v[mid] : (v[mid - 1] + v[mid]) / 2.0;
}
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) { return 0.0; }
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

using Clock = std::chrono::steady_clock;

// CPU seconds (user and system) spent so far by this process's threads whose name starts with
// prefix: the software rasteriser's worker threads ("llvmpipe-N"). On a loaded machine their
// CPU time per frame moves far less than the wall time. 0 where /proc is not readable.
double ThreadsCpuSeconds(const std::string& prefix) {
  double total = 0.0;
  std::error_code ec;
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm_file(task.path() / "comm");
    std::string comm;
    std::getline(comm_file, comm);
    if (comm.rfind(prefix, 0) != 0) { continue; }
    std::ifstream stat_file(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    // Fields after the parenthesised name: state is the 3rd field, utime and stime the 14th and 15th.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) { continue; }
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    double utime = 0.0;
    double stime = 0.0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) { utime = std::strtod(field.c_str(), nullptr); }
      if (i == 15) { stime = std::strtod(field.c_str(), nullptr); }
    }
    total += (utime + stime) / tick;
  }
  return total;
}

// The largest stage's battle; each frame's wall time (frame() included) goes into times, in ms.
// Returns an empty string or what went wrong.
// after (may be empty) runs untimed after each timed frame. A frame limit below kMaxFrames
// ends the battle early without an error.
std::string PlayBattle(bench::BattleRig& rig, const std::function<void()>& frame, std::vector<double>& times,
                       int64_t limit = kMaxFrames, const std::function<void(int64_t)>& after = {}) {
  rig.Start(bench::LargestStageId(), frame);
  const auto timed = [&] {
    const auto t0 = Clock::now();
    frame();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (after) { after(static_cast<int64_t>(times.size())); }
  };
  while (static_cast<int64_t>(times.size()) < limit && rig.Frame(timed)) {}
  return static_cast<int64_t>(times.size()) >= kMaxFrames ? "the battle did not end within 36000 frames" : "";
}

void Report(benchmark::State& state, const std::vector<double>& times, const std::string& prefix) {
  const double median = Median(times);
  state.counters[prefix + "frames"] = static_cast<double>(times.size());
  state.counters[prefix + "median_ms"] = median;
  state.counters[prefix + "p95_ms"] = Percentile(times, 0.95);
  state.counters[prefix + "fps_at_median"] = median > 0 ? 1000.0 / median : 0.0;
}

// The offscreen GL output, or null after marking the benchmark skipped when no context can be made.
std::unique_ptr<parapet::DesktopOutput> OpenOutput(benchmark::State& state) {
  try {
    return std::make_unique<parapet::DesktopOutput>(parapet::DesktopOutput::Mode::Offscreen);
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("no GL context, rendering not measured: ") + e.what()).c_str());
    return nullptr;
  }
}

// count frames that only clear the screen and wait for the GL, each one's wall time into times.
void EmptyFrames(int count, std::vector<double>& times) {
  for (int i = 0; i < count; ++i) {
    const auto t0 = Clock::now();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
}

// Rendered frames: platform events, clear, the engine's frame with its camera passes, the UI
// draw, then glFinish so the software rasteriser's queued work counts in the frame.
void BM_BattleFrameRendered(benchmark::State& state) {
  std::vector<double> rendered;
  std::vector<double> simulated;
  std::vector<double> empty;
  // Where a rendered frame goes: clear, the engine's frame (scene passes), the UI, the GL finish.
  std::vector<double> phases[4];
  double raster_cpu_ms = 0.0;  // the rasteriser threads' CPU time per rendered frame
  for (auto _ : state) {
    rendered.clear();
    simulated.clear();
    empty.clear();
    std::string error;
    try {
      bench::BattleRig rig;
      std::unique_ptr<parapet::DesktopOutput> output = OpenOutput(state);
      if (!output) { return; }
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
      const char* shots = std::getenv("PARAPET_RENDER_SHOTS");
      const auto shoot = [&](int64_t n) {
        if (shots == nullptr || *shots == '\0' || n % kShotEvery != 0) { return; }
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%05lld.png", static_cast<long long>(n));
        output->SaveScreenshot(std::string(shots) + name);
      };
      const double raster_cpu0 = ThreadsCpuSeconds("llvmpipe");
      error = PlayBattle(rig, frame, rendered, EnvCount("PARAPET_RENDER_FRAMES", kMaxFrames), shoot);
      if (!rendered.empty()) {
        raster_cpu_ms =
            (ThreadsCpuSeconds("llvmpipe") - raster_cpu0) * 1000.0 / static_cast<double>(rendered.size());
      }
      // The floor of the same run: a frame that only clears the screen and waits for the GL.
      EmptyFrames(300, empty);
      rig.Shutdown();  // the client goes while the GL context still lives
      output.reset();
    } catch (const std::exception& e) { error = e.what(); }
    if (error.empty()) {
      try {
        bench::BattleRig rig;
        error = PlayBattle(
            rig, [&rig] { rig.engine().RunFrame(); }, simulated,
            EnvCount("PARAPET_RENDER_FRAMES", kMaxFrames));
      } catch (const std::exception& e) { error = e.what(); }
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
  state.counters["raster_cpu_ms_per_frame"] = raster_cpu_ms;
  const double sim = Median(simulated);
  state.counters["render_x_sim_frame"] = sim > 0 ? Median(rendered) / sim : 0.0;
  const char* names[4] = {"clear", "engine", "ui", "finish"};
  for (int i = 0; i < 4; ++i) {
    state.counters[std::string("render_") + names[i] + "_median_ms"] = Median(phases[i]);
  }
}
BENCHMARK(BM_BattleFrameRendered)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One battle moment drawn again and again: the battle is played headless to frame
// state.range(0), then the same scene and UI are drawn 200 times without the game moving on
// (after 20 untimed draws that upload what the scene needs),
// beside the empty frame. A fixed picture makes two builds' costs comparable within seconds
// where the whole battle's median needs minutes and moves with the machine's load.
void BM_BattleFrameHeld(benchmark::State& state) {
  constexpr int kRepeats = 200;
  std::vector<double> held;
  std::vector<double> empty;
  double raster_cpu_ms = 0.0;
  for (auto _ : state) {
    held.clear();
    empty.clear();
    std::string error;
    try {
      bench::BattleRig rig;
      std::unique_ptr<parapet::DesktopOutput> output = OpenOutput(state);
      if (!output) { return; }
      std::vector<double> played;
      error = PlayBattle(
          rig, [&rig] { rig.engine().RunFrame(); }, played, state.range(0));
      if (error.empty() && static_cast<int64_t>(played.size()) < state.range(0)) {
        error = "the battle ended early";
      }
      const auto draw = [&] {
        output->BeginFrame(rig.engine());
        eng::RenderContext::Current().Render();
        output->EndFrame();
        glFinish();
      };
      for (int i = 0; error.empty() && i < 20; ++i) { draw(); }
      const double raster_cpu0 = ThreadsCpuSeconds("llvmpipe");
      for (int i = 0; error.empty() && i < kRepeats; ++i) {
        const auto t0 = Clock::now();
        draw();
        held.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
      raster_cpu_ms = (ThreadsCpuSeconds("llvmpipe") - raster_cpu0) * 1000.0 / kRepeats;
      const char* shots = std::getenv("PARAPET_RENDER_SHOTS");
      if (error.empty() && shots != nullptr && *shots != '\0') {
        output->SaveScreenshot(std::string(shots) + "/held_" + std::to_string(state.range(0)) + ".png");
      }
      EmptyFrames(kRepeats, empty);
      rig.Shutdown();
      output.reset();
    } catch (const std::exception& e) { error = e.what(); }
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(Median(held) / 1000.0);
  }
  Report(state, held, "held_");
  const double floor = Median(empty);
  state.counters["empty_frame_median_ms"] = floor;
  state.counters["held_x_empty_frame"] = floor > 0 ? Median(held) / floor : 0.0;
  state.counters["raster_cpu_ms_per_frame"] = raster_cpu_ms;
}
BENCHMARK(BM_BattleFrameHeld)
    ->Arg(300)
    ->Arg(900)
    ->Arg(1500)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
