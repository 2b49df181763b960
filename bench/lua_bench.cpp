// The cost of the Lua boundary: a notification to ten Lua handlers with one int argument, beside
// the same notification to ten C++ handlers, in the same run; and one protected call of a Lua
// function (what a Lua behaviour's Update costs per frame).
#include <benchmark/benchmark.h>

#include <array>

#include <lua.hpp>

#include "client/core/msg_center.h"
#include "client/core/singleton.h"
#include "client/lua/lua_manager.h"
#include "engine/log/log.h"

namespace {

struct Counter {
  long long sum = 0;
  void OnValue(int v) { sum += v; }
};

void BM_NotifyTenCppHandlers(benchmark::State& state) {
  eng::log::SetConsoleEnabled(false);
  std::array<Counter, 10> counters{};
  for (auto& c : counters) { game::MsgCenter::A("lua_bench_msg", &c, &c, &Counter::OnValue); }
  int v = 0;
  for (auto _ : state) {
    game::MsgCenter::N("lua_bench_msg", game::MsgArgs{++v});
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(counters[0].sum);
  game::SingletonRegistry::DestroyAll();
}
BENCHMARK(BM_NotifyTenCppHandlers);

void BM_NotifyTenLuaHandlers(benchmark::State& state) {
  eng::log::SetConsoleEnabled(false);
  game::LuaManager::Inst()->Host().RunString(
      "sum = 0 for i = 1, 10 do MsgCenter.A('lua_bench_msg', {}, function(v) sum = sum + v end) end",
      "Lua/bench.lua");
  int v = 0;
  for (auto _ : state) {
    game::MsgCenter::N("lua_bench_msg", game::MsgArgs{++v});
    benchmark::ClobberMemory();
  }
  game::SingletonRegistry::DestroyAll();
}
BENCHMARK(BM_NotifyTenLuaHandlers);

void BM_ProtectedLuaCall(benchmark::State& state) {
  eng::log::SetConsoleEnabled(false);
  eng::lua::LuaHost& host = game::LuaManager::Inst()->Host();
  lua_State* L = host.L();
  host.RunString("local B = { n = 0 } function B:Update() self.n = self.n + 1 end return B", "Lua/bench.lua",
                 1);
  const int table = lua_gettop(L);
  for (auto _ : state) {
    lua_getfield(L, table, "Update");
    lua_pushvalue(L, table);
    host.PCall(1, 0, "bench Update");
  }
  lua_settop(L, 0);
  game::SingletonRegistry::DestroyAll();
}
BENCHMARK(BM_ProtectedLuaCall);

}  // namespace

BENCHMARK_MAIN();
