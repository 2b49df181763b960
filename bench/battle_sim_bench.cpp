// A whole headless battle of the largest stage (the stage table's row with the most enemies),
// played by the auto-play bot from the battle view's show to the battle's end on the manual
// clock, and the lobby page left standing; each beside an empty engine's frame measured in the
// same run (the floor a frame cannot go below). Reports simulated frames per second, the ratio
// to the empty frame, and heap allocations per frame beside the empty engine's (the target is
// 0 in a steady battle and lobby, with the log sink started as a game run starts it). With
// PARAPET_ALLOC_TRACE=N set, the call stacks of every allocation of the Nth
// counted frame of each case (all: of every counted frame) go to stderr (resolve them with addr2line -e <this
// program>).
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <new>
#include <thread>

#include "bench/battle_rig.h"
#include "client/diagnostics/debug_log.h"

// Every heap allocation of the process is counted, so the bench reports allocations per frame.
namespace {
std::atomic<uint64_t> g_allocations{0};
// The frame's own thread apart: the asset loader's worker allocates while it reads a file the
// battle asked for the first time, which is not the frame's work.
std::atomic<uint64_t> g_main_allocations{0};
const std::thread::id g_main_thread = std::this_thread::get_id();
std::atomic<bool> g_trace{false};
thread_local bool t_in_trace = false;

void TraceAllocation(std::size_t size) {
  if (t_in_trace) { return; }
  t_in_trace = true;
  void* frames[16];
  const int n = backtrace(frames, 16);
  char line[64];
  const int len = std::snprintf(line, sizeof line, "--- allocation of %zu bytes\n", size);
  if (len > 0) { (void)!write(2, line, static_cast<size_t>(len)); }
  backtrace_symbols_fd(frames, n, 2);
  t_in_trace = false;
}
}  // namespace

// The replacement pair is malloc and free; g++ cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (std::this_thread::get_id() == g_main_thread) {
    g_main_allocations.fetch_add(1, std::memory_order_relaxed);
  }
  if (g_trace.load(std::memory_order_relaxed)) { TraceAllocation(size); }
  if (void* p = std::malloc(size == 0 ? 1 : size)) { return p; }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t /*size*/) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kWarmUpFrames = 120;  // first shows, pools and caches filled
constexpr int kLobbyFrames = 1200;

constexpr int kTraceAll = -2;  // PARAPET_ALLOC_TRACE=all: every frame after the warm-up

// The frame whose allocations are traced (counted from the first frame after the warm-up), or -1.
int TracedFrame() {
  const char* v = std::getenv("PARAPET_ALLOC_TRACE");
  if (v == nullptr) { return -1; }
  void* warm[1];
  backtrace(warm, 1);  // loads the unwinder now, not inside a traced allocation
  return std::string(v) == "all" ? kTraceAll : std::atoi(v);
}

struct FrameAllocations {
  uint64_t all = 0;
  uint64_t main = 0;  // on the frame's thread
};

// Counts one frame's allocations, tracing them when it is the traced one.
FrameAllocations CountedFrame(const std::function<void()>& frame, int index, int traced) {
  const uint64_t before = g_allocations.load();
  const uint64_t main_before = g_main_allocations.load();
  if (index == traced || (traced == kTraceAll && index >= 0)) { g_trace = true; }
  frame();
  g_trace = false;
  return {g_allocations.load() - before, g_main_allocations.load() - main_before};
}

// The log sink as a game run starts it (file target on), for the rig's lifetime: its handler,
// queues and per-frame drain are part of every frame the game runs.
class LogSinkOn {
 public:
  LogSinkOn() {
    game::DebugLog::Init();
    game::DebugLog::SwitchTarget(game::OutputTarget::eFile, true);
  }
  ~LogSinkOn() { game::DebugLog::Shutdown(); }
  LogSinkOn(const LogSinkOn&) = delete;
  LogSinkOn& operator=(const LogSinkOn&) = delete;
};

// Allocations per frame of an engine with nothing in it after a warm-up: the floor beside the
// battle's and the lobby's figure.
double EmptyFrameAllocations() {
  eng::EngineOptions options;
  options.manual_clock = true;
  eng::Engine engine(options);
  for (int i = 0; i < kWarmUpFrames; ++i) { engine.RunFrame(); }
  constexpr int kFrames = 1000;
  uint64_t allocations = 0;
  for (int i = 0; i < kFrames; ++i) {
    allocations += CountedFrame([&engine] { engine.RunFrame(); }, i, -1).all;
  }
  return static_cast<double>(allocations) / kFrames;
}

// A frame of an engine with nothing in it: the floor under every frame.
double EmptyFrameSeconds(int frames) {
  eng::EngineOptions options;
  options.manual_clock = true;
  eng::Engine engine(options);
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) { engine.RunFrame(); }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
         static_cast<double>(frames);
}

void BM_BattleLargestStage(benchmark::State& state) {
  int64_t frames = 0;
  int64_t steady_frames = 0;
  uint64_t allocations = 0;
  uint64_t steady_allocations = 0;
  uint64_t steady_main_allocations = 0;
  double seconds = 0.0;
  int stage = 0;
  int traced = TracedFrame();
  for (auto _ : state) {
    state.PauseTiming();
    try {
      bench::BattleRig rig;
      const LogSinkOn sink;
      stage = bench::LargestStageId();
      const auto run_frame = [&rig] { rig.engine().RunFrame(); };
      rig.Start(stage, run_frame);
      state.ResumeTiming();
      const auto started = std::chrono::steady_clock::now();
      int64_t battle_frames = 0;
      const auto counted = [&] {
        const FrameAllocations n =
            CountedFrame(run_frame, static_cast<int>(battle_frames) - kWarmUpFrames, traced);
        allocations += n.all;
        if (battle_frames >= kWarmUpFrames) {
          steady_allocations += n.all;
          steady_main_allocations += n.main;
          ++steady_frames;
        }
      };
      while (battle_frames < 36000 && rig.Frame(counted)) { ++battle_frames; }
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      frames += battle_frames;
      traced = -1;  // the first battle's frame only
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
  const double empty = EmptyFrameSeconds(20000);
  const double per_frame = frames > 0 ? seconds / static_cast<double>(frames) : 0.0;
  state.counters["stage"] = stage;
  state.counters["frames_per_battle"] =
      state.iterations() > 0 ? static_cast<double>(frames) / static_cast<double>(state.iterations()) : 0.0;
  state.counters["allocations_per_frame"] =
      frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
  state.counters["steady_allocations_per_frame"] =
      steady_frames > 0 ? static_cast<double>(steady_allocations) / static_cast<double>(steady_frames) : 0.0;
  state.counters["steady_main_thread_allocations_per_frame"] =
      steady_frames > 0 ? static_cast<double>(steady_main_allocations) / static_cast<double>(steady_frames)
                        : 0.0;
  state.counters["empty_allocations_per_frame"] = EmptyFrameAllocations();
  state.counters["sim_frames_per_s"] = per_frame > 0 ? 1.0 / per_frame : 0.0;
  state.counters["sim_us_per_frame"] = per_frame * 1e6;
  state.counters["empty_us_per_frame"] = empty * 1e6;
  state.counters["x_empty_frame"] = empty > 0 ? per_frame / empty : 0.0;
  state.counters["x_real_time"] = per_frame > 0 ? (1.0 / 60.0) / per_frame : 0.0;
}
BENCHMARK(BM_BattleLargestStage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The lobby page standing (no touches): after the warm-up every frame should allocate nothing.
void BM_LobbyFrames(benchmark::State& state) {
  uint64_t allocations = 0;
  int64_t frames = 0;
  double seconds = 0.0;
  const int traced = TracedFrame();
  for (auto _ : state) {
    try {
      bench::BattleRig rig;
      const LogSinkOn sink;
      const auto run_frame = [&rig] { rig.engine().RunFrame(); };
      rig.ShowLobby();
      for (int i = 0; i < kWarmUpFrames; ++i) { run_frame(); }
      const auto started = std::chrono::steady_clock::now();
      for (int i = 0; i < kLobbyFrames; ++i) { allocations += CountedFrame(run_frame, i, traced).all; }
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      frames += kLobbyFrames;
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  const double empty = EmptyFrameSeconds(20000);
  const double per_frame = frames > 0 ? seconds / static_cast<double>(frames) : 0.0;
  state.counters["steady_allocations_per_frame"] =
      frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
  state.counters["empty_allocations_per_frame"] = EmptyFrameAllocations();
  state.counters["lobby_us_per_frame"] = per_frame * 1e6;
  state.counters["empty_us_per_frame"] = empty * 1e6;
  state.counters["x_empty_frame"] = empty > 0 ? per_frame / empty : 0.0;
}
BENCHMARK(BM_LobbyFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
