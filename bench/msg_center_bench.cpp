// A notification to ten observers with one int argument, beside the plain baseline of ten
// std::function<void(int)> calls in a loop, in the same run; the notification's case also
// times that loop itself and reports the ratio (x_plain_loop). Target: within 2x of the loop.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "client/core/msg_center.h"
#include "client/core/singleton.h"
#include "engine/log/log.h"

namespace {

struct Counter {
  long long sum = 0;
  void OnValue(int v) { sum += v; }
};

void BM_PlainLoopOfTenFunctions(benchmark::State& state) {
  std::array<Counter, 10> counters{};
  std::vector<std::function<void(int)>> fns;
  for (auto& c : counters) {
    fns.emplace_back([&c](int v) { c.OnValue(v); });
  }
  int v = 0;
  for (auto _ : state) {
    ++v;
    for (auto& f : fns) { f(v); }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(counters[0].sum);
}
BENCHMARK(BM_PlainLoopOfTenFunctions);

// Seconds per pass of the plain loop over `passes` passes, for the ratio beside a case.
double PlainLoopSeconds(int64_t passes) {
  std::array<Counter, 10> counters{};
  std::vector<std::function<void(int)>> fns;
  for (auto& c : counters) {
    fns.emplace_back([&c](int v) { c.OnValue(v); });
  }
  const auto started = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < passes; ++i) {
    for (auto& f : fns) { f(static_cast<int>(i)); }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(counters[0].sum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
         static_cast<double>(passes);
}

void BM_MsgCenterNotifyTenObservers(benchmark::State& state) {
  eng::log::SetConsoleEnabled(false);
  std::array<Counter, 10> counters{};
  for (auto& c : counters) { game::MsgCenter::A("battle_enemy_be_kill", &c, &c, &Counter::OnValue); }
  // A realistic map: the id sits among others.
  std::array<Counter, 60> others{};
  for (std::size_t i = 0; i < others.size(); ++i) {
    game::MsgCenter::A("other_id_" + std::to_string(i), &others[i], &others[i], &Counter::OnValue);
  }
  int v = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ++v;
    // The argument list is built per call, as callers do; an int stays inside it.
    game::MsgCenter::N("battle_enemy_be_kill", game::MsgArgs{v});
    benchmark::ClobberMemory();
  }
  const double per_call = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
                          static_cast<double>(state.iterations());
  benchmark::DoNotOptimize(counters[0].sum);
  const double plain = PlainLoopSeconds(state.iterations());
  state.counters["x_plain_loop"] = plain > 0 ? per_call / plain : 0.0;
  game::SingletonRegistry::DestroyAll();
}
BENCHMARK(BM_MsgCenterNotifyTenObservers);

}  // namespace

BENCHMARK_MAIN();
