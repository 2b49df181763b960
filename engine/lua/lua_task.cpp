// Lua tasks: a coroutine resumed one step per frame by the task runner.
#include "engine/lua/lua_task.h"

#include <string>

#include "engine/core/engine.h"

namespace eng::lua {

namespace {

// Turns a Lua function or unstarted coroutine into an engine Routine. MakeLuaTask puts the
// function and its arguments on the coroutine's own stack and hands a LuaRef to RunLuaTask, which
// resumes it one step at a time and turns what Lua yielded into an IWait or a plain next-frame
// yield. Waits made in C++ travel through Lua as userdata of the class OpenTaskKind defines.
constexpr const char* kWait = "Wait";

// Waits seconds of scaled game time, counted from the next frame's delta on.
class SecondsWait final : public IWait {
 public:
  explicit SecondsWait(double seconds) : left_(seconds) {}
  bool keepWaiting() override {
    Engine* engine = Engine::Current();
    if (engine == nullptr) { return false; }
    // A wait of 0.05 at a delta of 0.02 leaves 0.03, 0.01, then -0.01, so it ends on the third
    // check; zero or less ends on the first.
    left_ -= engine->time().deltaTime;
    return left_ > 0.0;
  }

 private:
  double left_;
};

Routine RunLuaTask(LuaRef thread, std::string where, int nargs) {
  int args = nargs;
  while (true) {
    lua_State* L = thread.state();
    if (L == nullptr) {
      co_return;  // the state is gone: the task ends quietly
    }
    thread.Push(L);
    lua_State* co = lua_tothread(L, -1);
    lua_pop(L, 1);
    LuaHost* host = LuaHost::From(L);
    int results = 0;
    int status = LUA_OK;
    {
      // The scope closes before the co_yield below, so a suspended task does not hold the host's
      // call depth between frames.
      LuaHost::CallScope scope(*host);
      status = lua_resume(co, L, args, &results);
    }
    args = 0;
    if (status == LUA_YIELD) {
      std::shared_ptr<IWait> wait;
      if (results >= 1) {
        const int first = lua_gettop(co) - results + 1;
        // The exact type test keeps a numeric string such as "2" from counting as seconds. Values
        // after the first are ignored.
        if (lua_type(co, first) == LUA_TNUMBER) {
          wait = std::make_shared<SecondsWait>(lua_tonumber(co, first));
        } else if (auto* w = To<std::shared_ptr<IWait>>(co, first, kWait)) {
          // Copied before the pop, so the wait outlives its userdata.
          wait = *w;
        }
      }
      lua_pop(co, results);
      if (wait) {
        co_yield wait;
      } else {
        co_yield nullptr;
      }
      continue;
    }
    if (status != LUA_OK) {
      std::string message;
      if (const char* msg = lua_tostring(co, -1)) { message = msg; }
      std::string traceback;
      if (status == LUA_ERRMEM) {
        message = "memory limit of " + std::to_string(host->limits().maxMemoryBytes) + " bytes reached (" +
                  message + ")";
      } else {
        // Built before lua_resetthread clears the coroutine's stack. The memory-limit branch skips
        // it because a traceback allocates too.
        luaL_traceback(L, co, nullptr, 0);
        traceback = lua_tostring(L, -1);
        lua_pop(L, 1);
      }
      host->ReportError("task " + where, message, traceback);
    }
    lua_resetthread(co);
    co_return;
  }
}

}  // namespace

Routine MakeLuaTask(lua_State* L, int idx, int nargs) {
  idx = lua_absindex(L, idx);
  std::string where;
  lua_State* co = nullptr;
  if (lua_type(L, idx) == LUA_TFUNCTION) {
    where = LuaHost::FunctionWhere(L, idx);
    co = lua_newthread(L);
    lua_pushvalue(L, idx);
    lua_xmove(L, co, 1);
  } else if (lua_type(L, idx) == LUA_TTHREAD && lua_status(lua_tothread(L, idx)) == LUA_OK &&
             lua_gettop(lua_tothread(L, idx)) == 1) {
    co = lua_tothread(L, idx);
    where = LuaHost::FunctionWhere(co, 1);
    lua_pushvalue(L, idx);
  } else {
    throw ArgError("expected a function or a coroutine not yet started, got " + DescribeValue(L, idx));
  }
  for (int i = 1; i <= nargs; ++i) { lua_pushvalue(L, idx + i); }
  // Moving the argument copies leaves the thread on top of L, where LuaRef takes it.
  lua_xmove(L, co, nargs);
  LuaRef ref(L, -1);
  lua_pop(L, 1);
  return RunLuaTask(std::move(ref), std::move(where), nargs);
}

void PushWait(lua_State* L, std::shared_ptr<IWait> wait) { NewUserdata(L, kWait, std::move(wait)); }

void OpenTaskKind(lua_State* L) {
  DefineClass(L, {kWait, nullptr, {}});
  SetDestructor<std::shared_ptr<IWait>>(L, kWait);
}

}  // namespace eng::lua
