// The Lua host on its own: the sandbox, the instruction and memory limits (each ends the call
// with an error naming the script, and the next call runs), error logs with file, line and
// traceback, require through the reader, the syntax check, and argument conversion.
#include "engine/lua/lua_host.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/lua/lua_bind.h"
#include "tests/support/engine_fixture.h"

namespace lua_host_test {

using eng::lua::LuaHost;

// Runs code and returns its single result as a boolean (false when it failed).
bool Check(LuaHost& host, const std::string& code) {
  // On success RunString leaves the one requested result on the stack; popping it keeps the stack
  // level over the many checks made on one host. In Lua even 0 counts as true, so the snippets end
  // in a comparison.
  lua_State* L = host.L();
  if (!host.RunString(code, "Lua/check.lua", 1)) { return false; }
  const bool ok = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return ok;
}

class LuaHostTest : public ::testing::Test {
 protected:
  eng::test::EngineFixture fixture_;
};

TEST_F(LuaHostTest, SandboxLeavesOutWhatReachesTheMachine) {
  LuaHost host;
  // The snippets share one host and its globals, so those after the one that sets string.upper to
  // nil must not rely on that function. The last four confirm that ordinary library functions
  // remain.
  const char* unreachable[] = {
      "return io == nil",
      "return os.execute == nil and os.remove == nil and os.getenv == nil and os.exit == nil",
      "return debug == nil and package == nil",
      "return dofile == nil and loadfile == nil",
      "return string.dump == nil and ('x').dump == nil",
      "return getmetatable('') == false",
      // A precompiled chunk is refused even when the caller asks for binary mode.
      ("local f, err = load('\\27LuaT\\0\\25\\147\\r\\n\\26\\n', 'bin', 'b') return f == nil and "
       "err:find('binary') ~= nil"),
      // Changing the global string table does not change the methods of every string.
      "string.upper = nil return ('a'):upper() == 'A'",
      "return os.time() > 0 and os.clock() >= 0 and os.date('%Y') ~= nil and os.difftime(2, 1) == 1",
      "return type(table.concat) == 'function' and math.floor(2.5) == 2 and utf8.char(72) == 'H'",
      "return coroutine.wrap(function() coroutine.yield(7) end)() == 7",
      "local f = load('return 1 + 1') return f() == 2",
  };
  for (const char* code : unreachable) { EXPECT_TRUE(Check(host, code)) << code; }
}

TEST_F(LuaHostTest, EndlessLoopEndsWithAnErrorNamingTheScriptAndTheNextCallRuns) {
  LuaHost host(eng::lua::LuaLimits{100'000, std::size_t{64} << 20});
  // A script's own pcall cannot outlast the limit: every further hook raises again.
  EXPECT_FALSE(host.RunString("pcall(function() while true do end end)\nwhile true do end", "Lua/loop.lua"));
  EXPECT_NE(host.LastError().find("Lua/loop.lua:"), std::string::npos) << host.LastError();
  EXPECT_NE(host.LastError().find("instruction limit of 100000"), std::string::npos) << host.LastError();
  // A few thousand instructions would fail at once if the spent count carried over, so this shows
  // that the next call gets a new budget. The sum is 1000 * 1001 / 2 = 500500.
  EXPECT_TRUE(Check(host, "local n = 0 for i = 1, 1000 do n = n + i end return n == 500500"));
}

TEST_F(LuaHostTest, MemoryBombEndsWithAnErrorAndTheStateRecovers) {
  // A billion instructions are allowed, so the 8 << 20 = 8388608 bytes run out first. Each kept
  // string is over 1000 bytes, which puts the end before about 8,400 entries.
  LuaHost host(eng::lua::LuaLimits{1'000'000'000, std::size_t{8} << 20});
  EXPECT_FALSE(
      host.RunString("local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1000) .. i end", "Lua/bomb.lua"));
  EXPECT_NE(host.LastError().find("Lua/bomb.lua"), std::string::npos) << host.LastError();
  EXPECT_NE(host.LastError().find("memory limit of 8388608 bytes"), std::string::npos) << host.LastError();
  // Below half the limit: the table and its strings have to be collected after the failure, or the
  // next call would start with a full heap.
  EXPECT_LT(host.MemoryInUse(), std::size_t{4} << 20);
  EXPECT_TRUE(Check(host, "return #string.rep('y', 1000) == 1000"));
}

TEST_F(LuaHostTest, RuntimeErrorIsLoggedWithFileLineAndTraceback) {
  LuaHost host;
  EXPECT_FALSE(
      host.RunString("local function inner()\n  error('boom')\nend\ninner()\n", "Lua/menu/broken.lua"));
  bool found = false;
  for (const auto& line : fixture_.LogLines()) {
    if (line.kind == eng::log::LogKind::Error &&
        line.text.find("Lua/menu/broken.lua:2: boom") != std::string::npos) {
      found = line.text.find("stack traceback:") != std::string::npos &&
              line.text.find("Lua/menu/broken.lua:4:") != std::string::npos;
    }
  }
  EXPECT_TRUE(found) << host.LastError();
}

TEST_F(LuaHostTest, CppExceptionInABoundFunctionBecomesALuaError) {
  LuaHost host;
  lua_State* L = host.L();
  eng::lua::PushGlobalTable(L, "Test");
  eng::lua::SetFunctions(L, {{"Throw", [](lua_State*) -> int { throw std::runtime_error("bad thing"); }}});
  lua_pop(L, 1);
  // A C++ exception must not unwind through Lua's own frames, so it has to arrive in the script as
  // an ordinary error that pcall can catch, with the what() text in the message.
  EXPECT_TRUE(
      Check(host, "local ok, err = pcall(Test.Throw) return not ok and err:find('bad thing') ~= nil"));
}

TEST_F(LuaHostTest, RequireLoadsModulesOnceThroughTheReader) {
  std::map<std::string, std::string> files = {
      {"Lua/menu/common.lua", "loads = (loads or 0) + 1 return { value = 42 }"},
      {"Lua/menu/self.lua", "return require('menu.self')"},
      {"Lua/menu/nothing.lua", "x = 1"},
  };
  // The reader captures the map by reference, so the map is declared before the host and outlives
  // it. 'menu.common' and 'menu/common.lua' both stand for Lua/menu/common.lua, which is why the
  // second require returns the same table.
  LuaHost host({}, [&](const std::string& path, std::string& text, std::string& error) {
    const auto it = files.find(path);
    if (it == files.end()) {
      error = "no file " + path;
      return false;
    }
    text = it->second;
    return true;
  });
  EXPECT_TRUE(Check(host,
                    "local a = require('menu.common') local b = require('menu/common.lua') "
                    "return a == b and a.value == 42 and loads == 1"));
  EXPECT_TRUE(Check(host, "return require('menu.nothing') == true"));
  // The first is a module that requires itself while still loading, and the second passes on the
  // reader's own message. The other three are refused for the name itself.
  const std::pair<const char*, const char*> refused[] = {
      {"require('menu.self')", "circular require"},
      {"require('menu.missing')", "no file Lua/menu/missing.lua"},
      {"require('../etc/passwd')", "bad script name"},
      {"require('/etc/passwd')", "bad script name"},
      {"require('a\\\\b')", "bad character"},
  };
  for (const auto& [code, why] : refused) {
    EXPECT_FALSE(host.RunString(code, "Lua/req.lua")) << code;
    EXPECT_NE(host.LastError().find(why), std::string::npos) << code << ": " << host.LastError();
  }
}

TEST_F(LuaHostTest, SyntaxCheckNamesFileAndLine) {
  EXPECT_EQ(LuaHost::CheckSyntax("local x = 1\nreturn x\n", "Lua/ok.lua"), "");
  const std::string error = LuaHost::CheckSyntax("local x = 1\nif x then\n", "Lua/bad.lua");
  EXPECT_EQ(error.rfind("Lua/bad.lua:3:", 0), 0U) << error;
  EXPECT_NE(LuaHost::CheckSyntax("\x1bLua", "Lua/bin.lua").find("binary"), std::string::npos);
}

TEST_F(LuaHostTest, ArgumentsConvertOnlyWhenExact) {
  LuaHost host;
  lua_State* L = host.L();
  eng::lua::PushGlobalTable(L, "Test");
  // Each function reads argument 2, so most calls pass a 0 first; the comma expression pushes the
  // value and then returns 1, the number of results.
  eng::lua::SetFunctions(
      L,
      {{"Int", [](lua_State* s) { return lua_pushinteger(s, eng::lua::Args(s, "Test.Int").Int(2)), 1; }},
       {"Float", [](lua_State* s) { return lua_pushnumber(s, eng::lua::Args(s, "Test.Float").Float(2)), 1; }},
       {"Bool", [](lua_State* s) { return lua_pushboolean(s, eng::lua::Args(s, "Test.Bool").Bool(2)), 1; }},
       {"Str",
        [](lua_State* s) { return lua_pushstring(s, eng::lua::Args(s, "Test.Str").String(2).c_str()), 1; }}});
  lua_pop(L, 1);
  // A null error means the snippet must return true. 3.0 is accepted as the int 3, while 2.5 has a
  // fraction and 2^40 does not fit. Float accepts the rounding of 0.1 but not 1e300, which is out
  // of range. Strings and numbers are not turned into each other, though plain Lua often does so.
  const std::pair<const char*, const char*> cases[] = {
      {"return Test.Int(0, 3) == 3", nullptr},
      {"return Test.Int(0, 3.0) == 3", nullptr},
      {"Test.Int(0, 2.5)", "Test.Int: argument 2: expected int, got number 2.5"},
      {"Test.Int(0, 2^40)", "Test.Int: argument 2: expected int, got number 1099511627776"},
      {"Test.Int(0, '3')", "Test.Int: argument 2: expected int, got string"},
      {"Test.Int(0)", "Test.Int: argument 2: expected int, got no value"},
      {"return Test.Float(0, 0.1) > 0.09", nullptr},
      {"Test.Float(0, 1e300)", "Test.Float: argument 2: expected float, got number 1e+300"},
      {"return Test.Bool(0, false) == false", nullptr},
      {"Test.Bool(0, 1)", "Test.Bool: argument 2: expected boolean, got number 1"},
      {"Test.Str(0, 5)", "Test.Str: argument 2: expected string, got number 5"},
  };
  for (const auto& [code, error] : cases) {
    if (error == nullptr) {
      EXPECT_TRUE(Check(host, code)) << code << ": " << host.LastError();
    } else {
      EXPECT_FALSE(host.RunString(code, "Lua/args.lua")) << code;
      EXPECT_NE(host.LastError().find(std::string("Lua/args.lua:1: ") + error), std::string::npos)
          << code << ": " << host.LastError();
    }
  }
}

}  // namespace lua_host_test

namespace lua_host_test {

TEST_F(LuaHostTest, LuaFunctionsBecomeCallbacksOfTheListedShapes) {
  LuaHost host;
  lua_State* L = host.L();
  ASSERT_TRUE(
      host.RunString("got = '' return function(n, s) got = got .. n .. s end, "
                     "function(a, b) return a * b end, function() return 'x' end",
                     "Lua/cb.lua", 3));
  const auto action = eng::lua::ToAction<int, std::string>(L, -3, "test action");
  const auto func = eng::lua::ToFunc(L, -2, "test func");
  const auto bad = eng::lua::ToFunc(L, -1, "bad func");
  // The callbacks are used after their functions have left the stack, so each must keep its own
  // reference, or the function could be collected.
  lua_pop(L, 3);
  action(4, "a");
  action(5, "b");
  EXPECT_TRUE(Check(host, "return got == '4a5b'"));
  EXPECT_DOUBLE_EQ(func(1.5, 4.0), 6.0);
  // A wrong result type yields 0 instead of a C++ exception; the reason goes to LastError.
  EXPECT_DOUBLE_EQ(bad(1.0, 2.0), 0.0);
  EXPECT_NE(host.LastError().find("bad func: the function must return a number, it returned string"),
            std::string::npos)
      << host.LastError();
}

}  // namespace lua_host_test

namespace lua_host_test {

// Pattern matching runs in C, out of the instruction hook's reach: a costly backtracking pattern
// over a long subject is refused instead of hanging the frame; ordinary patterns still work.
TEST_F(LuaHostTest, CostlyPatternsAreRefusedInsteadOfHanging) {
  LuaHost host;
  // Cheap uses must pass: the plain flag of find turns pattern characters off, and in '[]]' the
  // first ] belongs to the set, so the match is at position 3. select(2, ...) picks gsub's count,
  // here 2 runs of spaces.
  EXPECT_TRUE(Check(host,
                    "return ('key = value'):match('^(%w+)%s*=%s*(%w+)$') == 'key' "
                    "and select(2, string.gsub('a b  c', '%s+', ' ')) == 2 "
                    "and string.find(string.rep('a', 100000), '.-.-b', 1, true) == nil "
                    "and ('[x]'):find('[]]') == 3"));
  // None of the subjects contains a b, so the repeats would be retried at length after length.
  // Even the single 'a-b' is costly over 100,000 letters, as it starts again at each position:
  // about 100,000 * 100,000 / 2 = 5 billion steps.
  for (const char* code :
       {"string.find(string.rep('a', 1000), '.-.-.-b')", "local s = string.rep('a', 1000) s:match('a*a*a*b')",
        "string.gsub(string.rep('a', 100000), 'a-b', '')"}) {
    EXPECT_FALSE(host.RunString(code, "Lua/pattern.lua")) << code;
    EXPECT_NE(host.LastError().find("backtracking items is too costly"), std::string::npos)
        << host.LastError();
  }
}

}  // namespace lua_host_test
