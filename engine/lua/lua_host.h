// The Lua 5.4 host: one sandboxed lua_State with an instruction budget per call from C++ and a
// memory cap, scripts read by resource path through a reader the owner supplies, our own
// require, and protected calls that log every error with its file, line and traceback.
// Built on the library's C++ build: a Lua error unwinds C++ frames, so destructors run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/signal.h"

struct lua_State;
struct lua_Debug;

namespace eng::lua {

struct LuaLimits {
  // Instructions one call from C++ into Lua may run (nested calls share the outer budget).
  int64_t maxInstructions = 10'000'000;
  // Bytes the state may hold in all.
  std::size_t maxMemoryBytes = std::size_t{64} << 20;
};

// Reads the text of a script by resource path ("Lua/menu/lobby.lua"); false and a reason when
// it cannot.
using ScriptReader = std::function<bool(const std::string& path, std::string& text, std::string& error)>;

// Shared with every LuaRef: tells whether the state is still open.
struct StateToken {
  lua_State* L = nullptr;
};

class LuaHost {
 public:
  static constexpr std::string_view kScriptFolder = "Lua/";

  explicit LuaHost(LuaLimits limits = {}, ScriptReader reader = {});
  LuaHost(const LuaHost&) = delete;
  LuaHost& operator=(const LuaHost&) = delete;
  ~LuaHost();

  lua_State* L() const { return L_; }
  // The host of a state (or of one of its coroutines).
  static LuaHost* From(lua_State* L);
  const std::shared_ptr<StateToken>& token() const { return token_; }

  const LuaLimits& limits() const { return limits_; }
  void SetLimits(const LuaLimits& limits) { limits_ = limits; }
  std::size_t MemoryInUse() const { return memory_used_; }
  void SetReader(ScriptReader reader) { reader_ = std::move(reader); }

  // "menu.lobby" -> "Lua/menu/lobby.lua"; a path ("menu/lobby" or "menu/lobby.lua") is taken as
  // it stands under the script folder. Empty, with a reason in *error, for a bad name.
  static std::string ScriptPath(std::string_view name, std::string* error);

  // Loads and runs a script by resource path (or module name); its results stay on the stack
  // (nresults of them) when it succeeded. Errors are logged; false then, and nothing is pushed.
  bool RunScript(std::string_view name, int nresults = 0);
  // Runs text as a chunk named chunk_name (shown in errors as its file name).
  bool RunString(std::string_view code, std::string_view chunk_name, int nresults = 0);
  // Loads text as a function without running it; pushes it and returns true, or logs nothing and
  // returns false with "file:line: message" in *error.
  bool LoadText(std::string_view code, std::string_view chunk_name, std::string* error);

  // Calls the function below its nargs arguments under a message handler. An error is logged
  // with context, the error position and the traceback, and false is returned with nothing
  // pushed; otherwise nresults values are pushed. Never throws a Lua error to the caller.
  bool PCall(int nargs, int nresults, std::string_view context);
  // Runs body inside a protected call: whatever it pushes, calls or raises (Lua errors and
  // C++ exceptions alike) is caught, logged with context and the traceback, and false returned.
  // The stack is left as it was.
  bool Protected(const std::function<void(lua_State*)>& body, std::string_view context);
  // The same without a std::function (hot paths: message handlers): body(L, data).
  bool Protected(void (*body)(lua_State*, void*), void* data, std::string_view context);
  // Compiles text without running it (no state needed): empty when fine, else "file:line: message".
  static std::string CheckSyntax(std::string_view code, std::string_view file);

  // Where the function at idx was defined, "Lua/x.lua:12" (for error contexts).
  static std::string FunctionWhere(lua_State* L, int idx);

  // Errors logged so far, and the last one's text (diagnostics and tests).
  int ErrorCount() const { return error_count_; }
  const std::string& LastError() const { return last_error_; }
  // Logs an error raised by a resumed coroutine or another boundary of ours.
  void ReportError(std::string_view context, std::string_view message, std::string_view traceback);

  // Starts a call from C++: the outermost one resets the instruction budget.
  class CallScope {
   public:
    explicit CallScope(LuaHost& host);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

   private:
    LuaHost& host_;
  };

  // Raised when a Lua table that owned registrations goes (a Lua behaviour's OnDestroy), so the
  // client can drop what that owner registered.
  Signal<const void*> onOwnerReleased;

 private:
  static void* Allocate(void* ud, void* ptr, std::size_t old_size, std::size_t new_size);
  static void CountHook(lua_State* L, lua_Debug* ar);
  void OpenSandbox();
  void InstallRequire();

  LuaLimits limits_;
  ScriptReader reader_;
  lua_State* L_ = nullptr;
  std::shared_ptr<StateToken> token_ = std::make_shared<StateToken>();
  std::size_t memory_used_ = 0;
  int64_t instructions_ = 0;
  int call_depth_ = 0;
  int error_count_ = 0;
  std::string last_error_;
};

}  // namespace eng::lua
