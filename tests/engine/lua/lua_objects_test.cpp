// Scene objects and components seen from Lua (generation handles that read nil once the object
// is gone), Lua coroutines run as resumable tasks, Lua behaviours and CallFunc.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/game_object.h"
#include "engine/lua/lua_behaviour.h"
#include "engine/lua/lua_bind.h"
#include "engine/lua/lua_host.h"
#include "engine/lua/lua_task.h"
#include "engine/task/routine_runner.h"
#include "tests/support/engine_fixture.h"

namespace lua_objects_test {

using eng::lua::LuaHost;

class LuaObjectsTest : public ::testing::Test {
 protected:
  LuaObjectsTest()
      : host_({}, [this](const std::string& path, std::string& text, std::string& error) {
          const auto it = files_.find(path);
          if (it == files_.end()) {
            error = "no file " + path;
            return false;
          }
          text = it->second;
          return true;
        }) {
    eng::lua::OpenCoreKinds(host_.L());
  }
  ~LuaObjectsTest() override { fixture_.ShutdownEngine(); }

  bool Check(const std::string& code) {
    lua_State* L = host_.L();
    if (!host_.RunString(code, "Lua/check.lua", 1)) { return false; }
    const bool ok = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return ok;
  }
  long long Global(const char* name) {
    lua_getglobal(host_.L(), name);
    const long long v = lua_tointeger(host_.L(), -1);
    lua_pop(host_.L(), 1);
    return v;
  }

  eng::test::EngineFixture fixture_;
  std::map<std::string, std::string> files_;
  LuaHost host_;
};

TEST_F(LuaObjectsTest, DestroyedObjectAndItsTransformReadNil) {
  ASSERT_TRUE(
      Check("obj = GameObject.New('crate') obj.transform.position = Vector3(1, 2, 3) "
            "child = GameObject.New('lid') child.transform:SetParent(obj.transform) "
            "t = obj.transform return obj.name == 'crate' and t.position == Vector3(1, 2, 3) "
            "and t.childCount == 1 and GameObject.Find('lid') == child"));
  eng::GameObject::Destroy(eng::GameObject::Find("crate"));
  fixture_.Step();
  EXPECT_TRUE(
      Check("return obj.name == nil and obj.transform == nil and t.position == nil "
            "and child.name == nil and not GameObject.IsAlive(obj) and GameObject.Find('crate') == nil"));
  // Calling a method kept from before is a clear error, not a crash.
  EXPECT_TRUE(
      Check("local ok, err = pcall(GameObject.New('x').SetActive, obj, true) "
            "return not ok and err:find('GameObject.SetActive: the GameObject is destroyed') ~= nil"));
  EXPECT_FALSE(host_.RunString("obj.name = 'again'", "Lua/set.lua"));
  EXPECT_NE(host_.LastError().find("cannot set GameObject.name: the GameObject is destroyed"),
            std::string::npos);
}

TEST_F(LuaObjectsTest, CoroutineRunsAsAResumableTask) {
  eng::GameObject* holder = eng::GameObject::Create("runner");
  auto* runner = holder->AddComponent<eng::RoutineRunner>();
  ASSERT_TRUE(
      host_.RunString("steps = 0 return function(n) for i = 1, n do steps = steps + 1 coroutine.yield() end "
                      "coroutine.yield(0.1) steps = 100 end",
                      "Lua/task.lua", 1));
  lua_pushinteger(host_.L(), 2);
  const eng::RoutineHandle handle = runner->StartCoroutine(eng::lua::MakeLuaTask(host_.L(), -2, 1));
  lua_pop(host_.L(), 2);
  EXPECT_EQ(Global("steps"), 1);  // the first step runs at the start
  fixture_.Step();
  EXPECT_EQ(Global("steps"), 2);
  fixture_.Step(3);  // waits 0.1 s of game time: six frames
  EXPECT_EQ(Global("steps"), 2);
  EXPECT_TRUE(fixture_.RunUntil([&] { return !runner->IsRunning(handle); }, 10));
  EXPECT_EQ(Global("steps"), 100);

  // An error ends the task with the coroutine's traceback; the frame goes on.
  ASSERT_TRUE(
      host_.RunString("return function() coroutine.yield() error('task failed') end", "Lua/bad_task.lua", 1));
  const eng::RoutineHandle bad = runner->StartCoroutine(eng::lua::MakeLuaTask(host_.L(), -1, 0));
  lua_pop(host_.L(), 1);
  fixture_.Step(2);
  EXPECT_FALSE(runner->IsRunning(bad));
  EXPECT_NE(host_.LastError().find("Lua/bad_task.lua:1: task failed"), std::string::npos)
      << host_.LastError();
  EXPECT_NE(host_.LastError().find("stack traceback:"), std::string::npos);
}

TEST_F(LuaObjectsTest, EndlessTaskStepIsStoppedAndTheNextFrameRuns) {
  host_.SetLimits({50'000, std::size_t{64} << 20});
  auto* runner = eng::GameObject::Create("runner")->AddComponent<eng::RoutineRunner>();
  ASSERT_TRUE(
      host_.RunString("return function() coroutine.yield() while true do end end", "Lua/spin.lua", 1));
  const eng::RoutineHandle handle = runner->StartCoroutine(eng::lua::MakeLuaTask(host_.L(), -1, 0));
  lua_pop(host_.L(), 1);
  fixture_.Step(2);
  EXPECT_FALSE(runner->IsRunning(handle));
  EXPECT_NE(host_.LastError().find("Lua/spin.lua:1: instruction limit"), std::string::npos)
      << host_.LastError();
}

TEST_F(LuaObjectsTest, BehaviourHooksComeFromTheScriptsTable) {
  files_["Lua/crate.lua"] =
      "local B = { calls = '' }\n"
      "function B:Awake() self.calls = self.calls .. 'A' self.name = self.gameObject.name end\n"
      "function B:Start() self.calls = self.calls .. 'S' end\n"
      "function B:Update() self.calls = self.calls .. 'U' end\n"
      "function B:OnDestroy() self.calls = self.calls .. 'D' last = self end\n"
      "function B.Sum(a, b) return a + b, 'sum' end\n"
      "return B\n";
  const void* released = nullptr;
  host_.onOwnerReleased.Connect([&](const void* owner) { released = owner; });
  eng::GameObject* obj = eng::GameObject::Create("crate");
  eng::lua::LuaBehaviour* b = eng::lua::LuaBehaviour::Attach(host_, obj, "crate");
  ASSERT_NE(b, nullptr);
  const void* table = b->table().Pointer();
  const auto sum = eng::lua::CallFunc(b->table(), "Sum", {std::any(2), std::any(3)});
  ASSERT_EQ(sum.size(), 2U);
  EXPECT_EQ(std::any_cast<int>(sum[0]), 5);
  EXPECT_EQ(std::any_cast<std::string>(sum[1]), "sum");
  EXPECT_TRUE(eng::lua::CallFunc(b->table(), "Missing", {}).empty());
  fixture_.Step(2);
  eng::GameObject::Destroy(obj);
  fixture_.Step();
  EXPECT_TRUE(Check("return last.calls == 'ASUUD' and last.name == 'crate' and last.gameObject.name == nil"));
  EXPECT_EQ(released, table);

  // A script that fails or returns no table attaches nothing.
  files_["Lua/none.lua"] = "return 5";
  EXPECT_EQ(eng::lua::LuaBehaviour::Attach(host_, eng::GameObject::Create("o"), "none"), nullptr);
  EXPECT_NE(host_.LastError().find("must return a table, it returned number 5"), std::string::npos);
  EXPECT_EQ(eng::lua::LuaBehaviour::Attach(host_, eng::GameObject::Create("o"), "absent"), nullptr);
}

TEST_F(LuaObjectsTest, ErrorInAHookIsLoggedEveryFrameAndTheFrameGoesOn) {
  files_["Lua/faulty.lua"] = "local B = {}\nfunction B:Update()\n  error('update failed')\nend\nreturn B\n";
  ASSERT_NE(eng::lua::LuaBehaviour::Attach(host_, eng::GameObject::Create("f"), "faulty"), nullptr);
  const int before = host_.ErrorCount();
  fixture_.Step(3);
  EXPECT_EQ(host_.ErrorCount(), before + 3);
  EXPECT_NE(host_.LastError().find("Lua/faulty.lua Update: Lua/faulty.lua:3: update failed"),
            std::string::npos)
      << host_.LastError();
}

}  // namespace lua_objects_test
