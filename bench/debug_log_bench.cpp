// The on-screen log while it is shown: 5,000 lines arriving at 1,000 lines a second (16 or 17
// lines per 60 Hz frame, 300 frames). Measured per frame on the main thread: the sink's drain
// into its line list, the filter and the recycling list's refresh (manual time, so the lines'
// hand-over, which runs on the logging threads in a game, is not counted). Counters: heap
// allocations per line after warm-up (target 0) for the sink's path alone and with the
// engine's log event in front of it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "client/diagnostics/debug_log.h"
#include "client/ui/debug_log_panel.h"
#include "engine/log/log.h"
#include "engine/platform/paths.h"
#include "engine/ui/scroll_pane.h"

namespace {
std::atomic<long long> g_allocations{0};
const std::thread::id g_main_thread = std::this_thread::get_id();
}  // namespace

// Counts the allocations of the thread that runs the frames (the lines are logged on it too);
// the bench reads the difference around its frames. Other threads (the sink's file writer,
// the benchmark library's own) are not part of a line's cost on the main thread.
// g++ sees the replaced pair inlined as malloc and free and takes them for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (std::this_thread::get_id() == g_main_thread) { g_allocations.fetch_add(1, std::memory_order_relaxed); }
  if (void* p = std::malloc(size == 0 ? 1 : size)) { return p; }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kLines = 5000;
constexpr int kFrames = 300;  // 5 s at 60 frames a second

std::vector<std::string> MakeLines() {
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) {
    lines.push_back("complete load file url:Wdg/Common_atlas" + std::to_string(i) + ".png in " +
                    std::to_string(i % 97) + " ms");
  }
  return lines;
}

eng::log::LogKind KindOf(int n) {
  return n % 25 == 0   ? eng::log::LogKind::Error
         : n % 10 == 0 ? eng::log::LogKind::Warning
                       : eng::log::LogKind::Log;
}

enum class Path { Sink, EngineLog };

// range(0): 0 keeps the view where it is (the list's rule), 1 follows the newest line.
void RunShownLog(benchmark::State& state, Path path) {
  const bool follow = state.range(0) != 0;
  eng::log::SetConsoleEnabled(false);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "parapet_bench_log";
  eng::Paths::SetPersistentDataPath(dir);
  game::DebugLog::Init();
  auto panel = std::make_unique<game::DebugLogPanel>();
  panel->Show();
  eng::ui::ScrollPane* pane = panel->scrollView()->scrollPane();
  const std::vector<std::string> lines = MakeLines();

  int next = 0;
  double carry = 0.0;
  const auto frame = [&] {
    carry += 1000.0 / 60.0;
    const int n = static_cast<int>(carry);
    carry -= n;
    for (int i = 0; i < n; ++i, ++next) {
      const std::string& text = lines[next % kLines];
      if (path == Path::Sink) {
        game::DebugLog::HandleLog(text, "", KindOf(next));
      } else if (KindOf(next) == eng::log::LogKind::Log) {
        eng::log::Info(text);
      } else if (KindOf(next) == eng::log::LogKind::Warning) {
        eng::log::Warning(text);
      } else {
        eng::log::Error(text);
      }
    }
    return n;
  };
  // Warm-up: two passes of the on-screen list (every slot and item has held a line).
  for (int f = 0; f < 2 * 60 * 2; ++f) {
    frame();
    if (follow) { pane->ScrollBottom(); }
    game::DebugLog::Pump();
  }

  long long allocations = 0;
  long long sent = 0;
  for (auto _ : state) {
    const long long before = g_allocations.load();
    sent += frame();
    const auto start = std::chrono::steady_clock::now();
    if (follow) { pane->ScrollBottom(); }
    game::DebugLog::Pump();
    const auto end = std::chrono::steady_clock::now();
    allocations += g_allocations.load() - before;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["lines"] = static_cast<double>(sent);
  state.counters["allocs_per_line"] =
      sent > 0 ? static_cast<double>(allocations) / static_cast<double>(sent) : 0.0;
  state.counters["items"] = static_cast<double>(panel->list().itemCount());
  panel.reset();
  game::DebugLog::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void BM_ShownLogSink(benchmark::State& state) { RunShownLog(state, Path::Sink); }
void BM_ShownLogThroughEngineLog(benchmark::State& state) { RunShownLog(state, Path::EngineLog); }

BENCHMARK(BM_ShownLogSink)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShownLogThroughEngineLog)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
