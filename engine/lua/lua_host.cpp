// The Lua host: state creation with the capped allocator, the sandboxed libraries, the
// instruction hook, our require through the script reader, and the protected call boundary.
#include "engine/lua/lua_host.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <lua.hpp>

#include "engine/log/log.h"

namespace eng::lua {

namespace {

// Instructions between two hook calls: the budget is checked at this grain.
constexpr int kHookStep = 1000;
constexpr const char* kModulesKey = "parapet.modules";

LuaHost*& HostSlot(lua_State* L) { return *static_cast<LuaHost**>(lua_getextraspace(L)); }

// Message handler of every protected call: the error text plus the Lua traceback.
int MessageHandler(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  if (msg == nullptr) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
      msg = lua_tostring(L, -1);
    } else {
      msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
  }
  luaL_traceback(L, L, msg, 1);
  return 1;
}

// print() goes to the log, one line per call, values separated by tabs.
int Print(lua_State* L) {
  const int n = lua_gettop(L);
  std::string line;
  for (int i = 1; i <= n; ++i) {
    size_t len = 0;
    const char* s = luaL_tolstring(L, i, &len);
    if (i > 1) { line += '\t'; }
    line.append(s, len);
    lua_pop(L, 1);
  }
  log::Info("[Lua] " + line);
  return 0;
}

// load() restricted to text chunks: the mode argument is always "t", so a precompiled
// (binary) chunk is refused, whatever the caller asks.
int TextLoad(lua_State* L) {
  const int n = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  if (n >= 2) {
    lua_pushvalue(L, 2);
  } else {
    lua_pushnil(L);
  }
  lua_pushliteral(L, "t");
  int args = 3;
  if (n >= 4) {
    lua_pushvalue(L, 4);
    args = 4;
  }
  lua_call(L, args, LUA_MULTRET);
  return lua_gettop(L) - n;
}

// What Protected hands to RunBody, as one light userdata on the caller's stack frame.
struct BodyCall {
  void (*body)(lua_State*, void*);
  void* data;
};

// Runs the BodyCall that argument 1 points to; a C++ exception becomes a Lua error.
int RunBody(lua_State* L) {
  const BodyCall call = *static_cast<const BodyCall*>(lua_touserdata(L, 1));
  lua_settop(L, 0);
  std::string error;
  try {
    call.body(L, call.data);
    return 0;
  } catch (const std::exception& e) { error = e.what(); }
  return luaL_error(L, "%s", error.c_str());
}

// Backtracking items of a Lua pattern ('*', '+', '-' after an item), outside sets and escapes.
int PatternQuantifiers(std::string_view p) {
  int count = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const char ch = p[i];
    if (ch == '%') {
      if (i + 1 < p.size() && p[i + 1] == 'b') {
        i += 2;  // %bxy
      }
      ++i;
    } else if (ch == '[') {
      size_t j = i + 1;
      if (j < p.size() && p[j] == '^') { ++j; }
      if (j < p.size() && p[j] == ']') {
        ++j;  // a leading ']' is part of the set
      }
      while (j < p.size() && p[j] != ']') { j += p[j] == '%' ? 2U : 1U; }
      i = j;
    } else if ((ch == '*' || ch == '+' || ch == '-') && i > 0) {
      ++count;
    }
  }
  return count;
}

// string.find, match, gmatch and gsub run in C, where the instruction hook cannot stop them, and
// a pattern with backtracking items can take time polynomial in the subject's length to the
// power of their count. The guarded form refuses a call whose worst case (n^(k+1) steps for k
// items over n bytes, n^k when anchored) is beyond a hundred times the instruction budget, with
// an error naming both, instead of hanging the frame.
int GuardedPattern(lua_State* L) {
  const bool plain = lua_toboolean(L, 4) != 0 && lua_tointeger(L, lua_upvalueindex(2)) == 1;  // find's plain
  if (!plain && lua_type(L, 2) == LUA_TSTRING &&
      (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER)) {
    size_t n = 0;
    lua_tolstring(L, 1, &n);
    size_t plen = 0;
    const char* pat = lua_tolstring(L, 2, &plen);
    const std::string_view pattern(pat, plen);
    const int k = PatternQuantifiers(pattern);
    if (k > 0) {
      const bool anchored = !pattern.empty() && pattern[0] == '^';
      const double steps = std::pow(static_cast<double>(n) + 1.0, anchored ? k : k + 1);
      const double budget = static_cast<double>(LuaHost::From(L)->limits().maxInstructions) * 100.0;
      if (steps > budget) {
        return luaL_error(L, "pattern '%s' with %d backtracking items is too costly over %d bytes", pat, k,
                          static_cast<int>(n));
      }
    }
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

bool ValidPathChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == '/';
}

void SplitTraceback(const std::string& full, std::string& message, std::string& traceback) {
  const size_t at = full.find("\nstack traceback:");
  if (at == std::string::npos) {
    message = full;
    traceback.clear();
  } else {
    message = full.substr(0, at);
    traceback = full.substr(at + 1);
  }
}

}  // namespace

// [SECTION] Life

LuaHost::LuaHost(LuaLimits limits, ScriptReader reader) : limits_(limits), reader_(std::move(reader)) {
  L_ = lua_newstate(&LuaHost::Allocate, this);
  if (L_ == nullptr) { throw std::runtime_error("cannot create the Lua state"); }
  token_->L = L_;
  HostSlot(L_) = this;
  // An error outside any protected call (a failed allocation while C++ pushes a value) would
  // otherwise end the process; it becomes a C++ exception for the caller instead.
  lua_atpanic(L_, [](lua_State* s) -> int {
    const char* msg = lua_tostring(s, -1);
    throw std::runtime_error(std::string("Lua error outside a protected call: ") +
                             (msg != nullptr ? msg : "?"));
  });
  OpenSandbox();
  lua_sethook(L_, &LuaHost::CountHook, LUA_MASKCOUNT, kHookStep);
}

LuaHost::~LuaHost() {
  // References taken by C++ objects become inert before the state goes.
  token_->L = nullptr;
  lua_close(L_);
}

LuaHost* LuaHost::From(lua_State* L) { return L != nullptr ? HostSlot(L) : nullptr; }

void* LuaHost::Allocate(void* ud, void* ptr, std::size_t old_size, std::size_t new_size) {
  auto* host = static_cast<LuaHost*>(ud);
  const std::size_t old = ptr != nullptr ? old_size : 0;
  if (new_size == 0) {
    std::free(ptr);  // NOLINT(cppcoreguidelines-no-malloc): the Lua allocator contract
    host->memory_used_ -= old;
    return nullptr;
  }
  // The cap applies once the state exists (its own creation is never refused). A refused
  // growth becomes Lua's memory error in the call that asked for it.
  if (new_size > old && host->L_ != nullptr &&
      host->memory_used_ - old + new_size > host->limits_.maxMemoryBytes) {
    return nullptr;
  }
  void* p = std::realloc(ptr, new_size);  // NOLINT(cppcoreguidelines-no-malloc)
  if (p == nullptr) { return nullptr; }
  host->memory_used_ = host->memory_used_ - old + new_size;
  return p;
}

void LuaHost::CountHook(lua_State* L, lua_Debug* ar) {
  LuaHost* host = From(L);
  if (host == nullptr) { return; }
  host->instructions_ += kHookStep;
  if (host->instructions_ <= host->limits_.maxInstructions) { return; }
  // Raised on every further hook of this call too, so a script's own pcall cannot outlast it.
  lua_getinfo(L, "Sl", ar);
  lua_pushfstring(L, "%s:%d: instruction limit of %I reached (the call ran too long)", ar->short_src,
                  ar->currentline, static_cast<lua_Integer>(host->limits_.maxInstructions));
  lua_error(L);
}

LuaHost::CallScope::CallScope(LuaHost& host) : host_(host) {
  if (host_.call_depth_++ == 0) { host_.instructions_ = 0; }
}

LuaHost::CallScope::~CallScope() { --host_.call_depth_; }

// [SECTION] Sandbox

void LuaHost::OpenSandbox() {
  lua_State* L = L_;
  luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
  lua_pop(L, 1);
  luaL_requiref(L, LUA_TABLIBNAME, luaopen_table, 1);
  lua_pop(L, 1);
  luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
  lua_pop(L, 1);
  luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);
  lua_pop(L, 1);
  luaL_requiref(L, LUA_UTF8LIBNAME, luaopen_utf8, 1);
  lua_pop(L, 1);
  luaL_requiref(L, LUA_COLIBNAME, luaopen_coroutine, 1);
  lua_pop(L, 1);
  // os is opened into a local only: scripts get a table with the four time functions.
  luaL_requiref(L, LUA_OSLIBNAME, luaopen_os, 0);
  lua_newtable(L);
  for (const char* name : {"clock", "date", "difftime", "time"}) {
    lua_getfield(L, -2, name);
    lua_setfield(L, -2, name);
  }
  lua_setglobal(L, LUA_OSLIBNAME);
  lua_pop(L, 1);

  lua_pushnil(L);
  lua_setglobal(L, "dofile");
  lua_pushnil(L);
  lua_setglobal(L, "loadfile");
  lua_getglobal(L, "load");
  lua_pushcclosure(L, &TextLoad, 1);
  lua_setglobal(L, "load");
  lua_pushcfunction(L, &Print);
  lua_setglobal(L, "print");

  // string: no dump. The shared metatable of strings keeps the library table as its __index
  // but hides itself (getmetatable("") is false); scripts get a copy of the library as the
  // global string, so changing it cannot change the methods of every string.
  lua_getglobal(L, LUA_STRLIBNAME);
  lua_pushnil(L);
  lua_setfield(L, -2, "dump");
  for (const char* name : {"find", "match", "gmatch", "gsub"}) {
    lua_getfield(L, -1, name);
    lua_pushinteger(L, std::strcmp(name, "find") == 0 ? 1 : 0);
    lua_pushcclosure(L, &GuardedPattern, 2);
    lua_setfield(L, -2, name);
  }
  lua_newtable(L);
  lua_pushnil(L);
  while (lua_next(L, -3) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_settable(L, -4);
  }
  lua_setglobal(L, LUA_STRLIBNAME);
  lua_pop(L, 1);
  lua_pushliteral(L, "");
  if (lua_getmetatable(L, -1) != 0) {
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
  }
  lua_pop(L, 1);

  lua_newtable(L);
  lua_setfield(L, LUA_REGISTRYINDEX, kModulesKey);
  InstallRequire();
}

// require(name): loads Lua/<name with dots as folders>.lua through the script reader, once;
// the module's result (true when it returns nothing) is cached by path. A module that requires
// itself while loading is an error, not a hang.
void LuaHost::InstallRequire() {
  lua_pushcfunction(L_, [](lua_State* s) -> int {
    const char* name = luaL_checkstring(s, 1);
    std::string error;
    const std::string path = ScriptPath(name, &error);
    if (path.empty()) { return luaL_error(s, "require '%s': %s", name, error.c_str()); }
    lua_getfield(s, LUA_REGISTRYINDEX, kModulesKey);
    const int modules = lua_gettop(s);
    lua_getfield(s, modules, path.c_str());
    if (lua_islightuserdata(s, -1)) {
      return luaL_error(s, "require '%s': circular require of %s", name, path.c_str());
    }
    if (!lua_isnil(s, -1)) { return 1; }
    lua_pop(s, 1);
    LuaHost* host = From(s);
    std::string text;
    if (!host->reader_) { return luaL_error(s, "require '%s': no script reader", name); }
    if (!host->reader_(path, text, error)) { return luaL_error(s, "require '%s': %s", name, error.c_str()); }
    const std::string chunk = "@" + path;
    if (luaL_loadbufferx(s, text.data(), text.size(), chunk.c_str(), "t") != LUA_OK) { return lua_error(s); }
    lua_pushlightuserdata(s, host);  // "loading" mark
    lua_setfield(s, modules, path.c_str());
    lua_pushstring(s, name);
    const int status = lua_pcall(s, 1, 1, 0);
    if (status != LUA_OK) {
      lua_pushnil(s);
      lua_setfield(s, modules, path.c_str());
      return lua_error(s);
    }
    if (lua_isnil(s, -1)) {
      lua_pop(s, 1);
      lua_pushboolean(s, 1);
    }
    lua_pushvalue(s, -1);
    lua_setfield(s, modules, path.c_str());
    return 1;
  });
  lua_setglobal(L_, "require");
}

// [SECTION] Scripts and calls

std::string LuaHost::ScriptPath(std::string_view name, std::string* error) {
  const auto fail = [error](std::string why) {
    if (error != nullptr) { *error = std::move(why); }
    return std::string();
  };
  if (name.empty()) { return fail("empty script name"); }
  for (char c : name) {
    if (!ValidPathChar(c)) { return fail("bad character in script name '" + std::string(name) + "'"); }
  }
  std::string path;
  const bool is_path =
      name.find('/') != std::string_view::npos || (name.size() > 4 && name.substr(name.size() - 4) == ".lua");
  if (is_path) {
    path = std::string(name);
    if (path.rfind(kScriptFolder, 0) != 0) { path = std::string(kScriptFolder) + path; }
    if (path.size() < 4 || path.substr(path.size() - 4) != ".lua") { path += ".lua"; }
  } else {
    path = std::string(kScriptFolder);
    for (char c : name) { path += c == '.' ? '/' : c; }
    path += ".lua";
  }
  // Every step must be a plain name: no "", ".", ".." and no leading slash.
  std::string_view rest(path);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view step = rest.substr(0, slash);
    if (step.empty() || step == "." || step == ".." || step == ".lua") {
      return fail("bad script name '" + std::string(name) + "'");
    }
    if (slash == std::string_view::npos) { break; }
    rest.remove_prefix(slash + 1);
  }
  return path;
}

bool LuaHost::LoadText(std::string_view code, std::string_view chunk_name, std::string* error) {
  const std::string chunk = "@" + std::string(chunk_name);
  if (luaL_loadbufferx(L_, code.data(), code.size(), chunk.c_str(), "t") == LUA_OK) { return true; }
  if (error != nullptr) {
    const char* msg = lua_tostring(L_, -1);
    *error = msg != nullptr ? msg : "cannot load the chunk";
  }
  lua_pop(L_, 1);
  return false;
}

bool LuaHost::RunString(std::string_view code, std::string_view chunk_name, int nresults) {
  std::string error;
  if (!LoadText(code, chunk_name, &error)) {
    ReportError(chunk_name, error, {});
    return false;
  }
  return PCall(0, nresults, chunk_name);
}

bool LuaHost::RunScript(std::string_view name, int nresults) {
  std::string error;
  const std::string path = ScriptPath(name, &error);
  if (path.empty()) {
    ReportError(name, error, {});
    return false;
  }
  std::string text;
  if (!reader_) {
    ReportError(path, "no script reader", {});
    return false;
  }
  if (!reader_(path, text, error)) {
    ReportError(path, error, {});
    return false;
  }
  return RunString(text, path, nresults);
}

bool LuaHost::PCall(int nargs, int nresults, std::string_view context) {
  CallScope scope(*this);
  const int base = lua_gettop(L_) - nargs;
  lua_pushcfunction(L_, &MessageHandler);
  lua_insert(L_, base);
  const int status = lua_pcall(L_, nargs, nresults, base);
  lua_remove(L_, base);
  if (status == LUA_OK) { return true; }
  std::string full;
  if (const char* msg = lua_tostring(L_, -1)) { full = msg; }
  lua_pop(L_, 1);
  std::string message;
  std::string traceback;
  if (status == LUA_ERRMEM) {
    // Lua calls no message handler for memory errors; the cap is what was hit.
    message = "memory limit of " + std::to_string(limits_.maxMemoryBytes) + " bytes reached (" + full + ")";
    lua_gc(L_, LUA_GCCOLLECT);
  } else {
    SplitTraceback(full, message, traceback);
  }
  ReportError(context, message, traceback);
  return false;
}

bool LuaHost::Protected(void (*body)(lua_State*, void*), void* data, std::string_view context) {
  const int top = lua_gettop(L_);
  BodyCall call{body, data};
  lua_pushcfunction(L_, &RunBody);
  lua_pushlightuserdata(L_, &call);  // pushing light values allocates nothing
  const bool ok = PCall(1, 0, context);
  lua_settop(L_, top);
  return ok;
}

bool LuaHost::Protected(const std::function<void(lua_State*)>& body, std::string_view context) {
  return Protected(
      [](lua_State* L, void* fn) { (*static_cast<const std::function<void(lua_State*)>*>(fn))(L); },
      const_cast<std::function<void(lua_State*)>*>(&body), context);
}

std::string LuaHost::CheckSyntax(std::string_view code, std::string_view file) {
  lua_State* L = luaL_newstate();
  if (L == nullptr) { return std::string(file) + ":0: cannot create a Lua state"; }
  const std::string chunk = "@" + std::string(file);
  std::string out;
  if (luaL_loadbufferx(L, code.data(), code.size(), chunk.c_str(), "t") != LUA_OK) {
    const char* msg = lua_tostring(L, -1);
    out = msg != nullptr ? msg : std::string(file) + ":0: cannot load";
  }
  lua_close(L);
  return out;
}

std::string LuaHost::FunctionWhere(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TFUNCTION) { return "?"; }
  lua_Debug ar;
  lua_pushvalue(L, idx);
  lua_getinfo(L, ">S", &ar);
  if (ar.what != nullptr && std::strcmp(ar.what, "C") == 0) { return "[C]"; }
  return std::string(ar.short_src) + ":" + std::to_string(ar.linedefined);
}

void LuaHost::ReportError(std::string_view context, std::string_view message, std::string_view traceback) {
  ++error_count_;
  std::string text = "Lua error in " + std::string(context) + ": " + std::string(message);
  if (!traceback.empty()) { text += "\n" + std::string(traceback); }
  last_error_ = text;
  log::Error(text);
}

}  // namespace eng::lua
