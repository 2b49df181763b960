// The client's Lua exports: message handlers written in Lua (arguments in order, removal by
// owner, errors that do not stop other observers, conversion by declared type), requests in
// both directions, Lua behaviours that drop their registrations when destroyed, scripts read
// through the asset loader, settings rows as tables and the player record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/lua/lua_behaivour_extensions.h"
#include "client/lua/lua_manager.h"
#include "client/lua/lua_owner.h"
#include "client/lua/lua_tools.h"
#include "client/player/proxy_player.h"
#include "client/resources/res_assets.h"
#include "engine/core/game_object.h"
#include "engine/core/tags_layers.h"
#include "engine/platform/paths.h"
#include "tests/support/client_harness.h"

namespace lua_client_test {

using game::LuaManager;
using game::MsgCenter;

// Fixture for the tests that need a running client. It gives each test a scratch content folder
// for scripts and a scratch data folder, then runs Lua through the client's own host. The harness
// is the first member, so it exists before the constructor body touches the asset singletons and
// is destroyed after the other members.
class LuaClientTest : public ::testing::Test {
 protected:
  LuaClientTest() : harness_(game::test::ClientHarnessOptions{{}, false}) {
    // The process id keeps test processes running at the same time in separate folders. Anything
    // left under the same name by an earlier run is removed first.
    root_ = std::filesystem::temp_directory_path() / ("parapet-lua-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "content" / "Lua");
    // Read before it is replaced, because the destructor puts this path back for whatever runs
    // next in the process.
    data_before_ = eng::Paths::PersistentDataPath();
    eng::Paths::SetPersistentDataPath(root_ / "data");
    // Two roots are needed: the scratch folder supplies scripts made by WriteScript, and the
    // shipped content supplies the settings tables.
    eng::ResourceRoots roots;
    roots.Add(root_ / "content", eng::RootKind::Package);
    roots.Add(eng::Paths::ContentPath(), eng::RootKind::Package);  // the shipped tables
    game::ResAssets::Inst()->SetRoots(roots);
  }
  // The order matters: the engine stops first, then the singletons go, and only then is the data
  // path restored and the folder deleted, so nothing torn down here finds its files already gone.
  ~LuaClientTest() override {
    harness_.ShutdownEngine();
    game::SingletonRegistry::DestroyAll();
    eng::Paths::SetPersistentDataPath(data_before_);
    std::filesystem::remove_all(root_);
  }

  // Takes a path relative to the scratch content root, such as Lua/menu/panel.lua, and creates its
  // folders. The stream is a temporary, so the file is flushed and closed when the statement ends
  // and can be loaded straight away.
  void WriteScript(const std::string& path, const std::string& text) {
    std::filesystem::create_directories((root_ / "content" / path).parent_path());
    std::ofstream(root_ / "content" / path) << text;
  }
  // Every chunk runs under the same name, so expected error texts can give Lua/test.lua and a line
  // counted within the string passed in.
  bool Run(const std::string& code) { return LuaManager::Inst()->Host().RunString(code, "Lua/test.lua"); }
  // Runs a chunk that must return one value and reads it by Lua's truth rules: nil and false fail,
  // anything else passes. A chunk that raises an error also gives false, which is why callers
  // print LastError. The result is popped to leave the stack as it was.
  bool Check(const std::string& code) {
    lua_State* L = LuaManager::Inst()->L();
    if (!LuaManager::Inst()->Host().RunString(code, "Lua/test.lua", 1)) { return false; }
    const bool ok = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return ok;
  }
  const std::string& LastError() { return LuaManager::Inst()->Host().LastError(); }

  game::test::ClientHarness harness_;
  std::filesystem::path root_;
  std::filesystem::path data_before_;
};

// Registers a C++ and a Lua handler for one message, then sends it once from each side, so all
// four crossings are covered.
TEST_F(LuaClientTest, LuaHandlerGetsTheArgumentsInOrderAndGoesWithItsOwner) {
  std::vector<std::string> calls;
  int cpp_owner = 0;
  MsgCenter::A("lua_test_msg", &cpp_owner, game::CallbackId::Token(&cpp_owner, 1),
               [&](int a, const std::string& b, bool c) {
                 calls.push_back("cpp " + std::to_string(a) + b + (c ? "T" : "F"));
               });
  ASSERT_TRUE(
      Run("owner = {} got = {}\n"
          "MsgCenter.A('lua_test_msg', owner, function(a, b, c) got[#got + 1] = tostring(a) .. b .. "
          "tostring(c) end)"));
  // The Lua handler joins 7, x and true into 7xtrue, while the C++ one writes cpp 7xT. A swapped
  // argument would change both strings.
  MsgCenter::N("lua_test_msg", game::MsgArgs(7, std::string("x"), true));
  ASSERT_TRUE(Run("MsgCenter.N('lua_test_msg', 8, 'y', false)"));
  EXPECT_TRUE(Check("return #got == 2 and got[1] == '7xtrue' and got[2] == '8yfalse'")) << LastError();
  EXPECT_EQ(calls, (std::vector<std::string>{"cpp 7xT", "cpp 8yF"}));
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount("lua_test_msg"), 2U);
  // Index 1 is the Lua observer, since it registered second. Comparing rfind from position 0 with
  // 0 is a starts-with test, so text after the line number may vary.
  EXPECT_EQ(MsgCenter::Inst()->Describe("lua_test_msg")[1].rfind("LuaTable:lua Lua/test.lua:2", 0), 0U);

  // Removal names only the message and the owner table, not the function. The C++ observer has
  // another owner and must remain, hence the count of 1 below.
  ASSERT_TRUE(Run("MsgCenter.R('lua_test_msg', owner)"));
  MsgCenter::N("lua_test_msg", game::MsgArgs(9, std::string("z"), true));
  EXPECT_TRUE(Check("return #got == 2"));
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount("lua_test_msg"), 1U);
  EXPECT_EQ(LuaManager::Inst()->TrackedOwners(), 0U);
}

TEST_F(LuaClientTest, ErrorInALuaHandlerIsLoggedAndTheOtherObserversRun) {
  int cpp_calls = 0;
  int cpp_owner = 0;
  MsgCenter::A("lua_err_msg", &cpp_owner, game::CallbackId::Token(&cpp_owner, 1), [&](int) { ++cpp_calls; });
  ASSERT_TRUE(
      Run("later = 0 owner = {}\n"
          "MsgCenter.A('lua_err_msg', owner, function(n)\n  error('handler broke ' .. n)\nend)\n"
          "MsgCenter.A('lua_err_msg', {}, function(n) later = later + n end)"));
  MsgCenter::N("lua_err_msg", game::MsgArgs(5));
  EXPECT_EQ(cpp_calls, 1);
  EXPECT_TRUE(Check("return later == 5"));
  EXPECT_NE(LastError().find("handler of 'lua_err_msg' (Lua/test.lua:2): Lua/test.lua:3: handler broke 5"),
            std::string::npos)
      << LastError();
  EXPECT_NE(LastError().find("stack traceback:"), std::string::npos);
  EXPECT_TRUE(harness_.LogContains("Lua/test.lua:3: handler broke 5"));
}

// Checks that Lua values are converted by the types declared for the message, without Lua's usual
// coercion between strings and numbers.
TEST_F(LuaClientTest, MessageArgumentsConvertByTheirDeclaredTypes) {
  std::vector<int> wins;
  int owner = 0;
  MsgCenter::A(game::TypeMsgIds::DOT_FIGHT_WIN, &owner, game::CallbackId::Token(&owner, 1),
               [&](int stage, int gold) { wins.push_back(stage * 1000 + gold); });
  // 40.0 is a Lua float with a whole value, so it passes as an int: 3 * 1000 + 40 gives 3040. The
  // 2.5 below has a fraction and is refused.
  EXPECT_TRUE(Run("MsgCenter.N(TypeMsgIds.DOT_FIGHT_WIN, 3, 40.0)"));
  EXPECT_EQ(wins, (std::vector<int>{3040}));
  // Each pair is a chunk and the text its error must contain. The string '3' is refused although
  // Lua arithmetic would accept it, and 1 does not count as a boolean. This test adds no handler
  // for game_battle_end, so the refusal does not depend on one registered here.
  const std::pair<const char*, const char*> refused[] = {
      {"MsgCenter.N(TypeMsgIds.DOT_FIGHT_WIN, 3, 2.5)",
       "MsgCenter.N('dot_fight_win'): argument 2: expected int, got number 2.5"},
      {"MsgCenter.N('dot_fight_win', '3', 1)",
       "MsgCenter.N('dot_fight_win'): argument 1: expected int, got string"},
      {"MsgCenter.N('game_battle_end', 1)",
       "MsgCenter.N('game_battle_end'): argument 1: expected boolean, got number 1"},
      {"MsgCenter.A('x', 5, function() end)", "MsgCenter.A: argument 2: expected table, got number 5"},
  };
  for (const auto& [code, error] : refused) {
    EXPECT_FALSE(Run(code)) << code;
    EXPECT_NE(LastError().find(error), std::string::npos) << code << ": " << LastError();
  }
  // Still only the first win: the refused sends raised their error before reaching the handler.
  EXPECT_EQ(wins.size(), 1U);
}

// AG registers an answerer and G asks it. C++ answers Lua first, then Lua answers C++.
TEST_F(LuaClientTest, RequestsGoBothWays) {
  int owner = 0;
  MsgCenter::AG("lua_ask_cpp", &owner, game::CallbackId::Token(&owner, 1), [](int x) { return x * 2; });
  EXPECT_TRUE(Check("return MsgCenter.G('lua_ask_cpp', 21) == 42"));
  // The glm::vec2 argument arrives as a value with an x field, and the Lua boolean comes back as
  // bool: 11 > 10 is true, 1 > 10 is false.
  ASSERT_TRUE(Run("MsgCenter.AG('lua_ask_lua', {}, function(v) return v.x > 10 end)"));
  EXPECT_TRUE(MsgCenter::G<bool>("lua_ask_lua", game::MsgArgs(glm::vec2(11.0F, 0.0F))));
  EXPECT_FALSE(MsgCenter::G<bool>("lua_ask_lua", game::MsgArgs(glm::vec2(1.0F, 0.0F))));
}

TEST_F(LuaClientTest, BehaviourLoadedThroughTheAssetLoaderDropsItsRegistrationsOnDestroy) {
  // The script registers with self as owner and never removes the registration itself, so the
  // later drop to zero observers must come from destroying the behaviour. OnDestroy copies its
  // result to a global that can be read after the object has gone.
  WriteScript(
      "Lua/menu/panel.lua",
      "local util = require('menu.util')\n"
      "local P = {}\n"
      "function P:Awake() MsgCenter.A('panel_msg', self, function(n) self.n = util.double(n) end) end\n"
      "function P:OnDestroy() gone = self.n end\n"
      "return P\n");
  WriteScript("Lua/menu/util.lua", "return { double = function(n) return n * 2 end }\n");
  eng::GameObject* obj = eng::GameObject::Create("panel");
  // The dotted name menu.panel leads to Lua/menu/panel.lua under the scratch root, and the
  // script's own require of menu.util is found the same way.
  eng::lua::LuaBehaviour* b = game::LuaBehaivourExtensions::AddLuaComponent(obj, "menu.panel");
  ASSERT_NE(b, nullptr) << LastError();
  // The handler doubles 4 through the required module and stores 8 in self.n, the value OnDestroy
  // later hands to gone.
  MsgCenter::N("panel_msg", game::MsgArgs(4));
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount("panel_msg"), 1U);
  // Calling a function the table does not have gives an empty result list.
  EXPECT_EQ(game::LuaBehaivourExtensions::CallFunc(b->table(), "Missing", {}).size(), 0U);
  eng::GameObject::Destroy(obj);
  // The observer and owner counts are read after one frame has run, not directly after Destroy.
  harness_.Step();
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount("panel_msg"), 0U);
  EXPECT_EQ(LuaManager::Inst()->TrackedOwners(), 0U);
  EXPECT_TRUE(Check("return gone == 8"));
}

// Reads settings rows by ids taken from the table itself, so the test does not depend on
// particular stage numbers. An id with no row gives nil, not an error.
TEST_F(LuaClientTest, SettingsRowsAreTablesAndThePlayerRecordIsReachable) {
  EXPECT_TRUE(
      Check("local ids = AppSettings.StageSettings.GetIds()\n"
            "local row = AppSettings.StageSettings.Get(ids[1])\n"
            "return #ids > 0 and row.id == ids[1] and #AppSettings.StageSettings.GetAll() == #ids "
            "and AppSettings.StageSettings.Get(-12345) == nil"))
      << LastError();
  EXPECT_TRUE(Check("local p = ProxyPlayer.VOPlayer p.gold = 250 return p.gold == 250 and p.stage >= 1"))
      << LastError();
  // Reads the gold from the C++ side, showing that Lua wrote to the real record and not to a copy.
  EXPECT_EQ(game::ProxyPlayer::Inst()->VOPlayer()->gold.Value(), 250);
  // Writes are checked: negative gold and a stage missing from the table both raise an error. The
  // text tested below belongs to the second, the last one run.
  EXPECT_FALSE(Run("ProxyPlayer.VOPlayer.gold = -1"));
  EXPECT_FALSE(Run("ProxyPlayer.VOPlayer.stage = 99999"));
  EXPECT_NE(LastError().find("the stage table has no stage 99999"), std::string::npos) << LastError();
}

}  // namespace lua_client_test

namespace lua_client_test {

// Uses no fixture: the checker needs only a folder and an output stream, and its return value is
// the number of broken scripts.
TEST(LuaScriptCheck, ReportsEachBrokenScriptAsFileLineMessage) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("parapet-lua-check-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "Lua" / "menu");
  std::ofstream(dir / "Lua" / "menu" / "good.lua") << "return { ok = true }\n";
  std::ofstream(dir / "Lua" / "menu" / "bad.lua") << "local t = {\n  1,\n";
  // Not valid Lua, but not a .lua file either. It must be left out, which is why the summary
  // counts 2 scripts.
  std::ofstream(dir / "Lua" / "notes.txt") << "not a script (";
  std::ostringstream out;
  EXPECT_EQ(game::CheckLuaScripts(dir, out), 1);
  const std::string text = out.str();
  EXPECT_NE(text.find((dir / "Lua" / "menu" / "bad.lua").string() + ":3:"), std::string::npos) << text;
  EXPECT_EQ(text.find("good.lua"), std::string::npos) << text;
  EXPECT_NE(text.find("2 scripts checked, 1 with errors"), std::string::npos) << text;
  std::filesystem::remove(dir / "Lua" / "menu" / "bad.lua");
  std::ostringstream again;
  EXPECT_EQ(game::CheckLuaScripts(dir, again), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace lua_client_test

#include "engine/physics/box_collider.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace lua_client_test {

TEST_F(LuaClientTest, EngineKindsAnswerThroughHandles) {
  eng::GameObject* wall = eng::GameObject::Create("wall");
  wall->transform().SetPosition({0.0F, 0.0F, 5.0F});
  wall->SetLayer(eng::Layers::NameToLayer("Walls"));
  // The box is 1 deep and centred at z = 5, so its near face is at 5 - 0.5 = 4.5, the distance the
  // ray from the origin must report.
  wall->AddComponent<eng::BoxCollider>()->SetSize({2.0F, 2.0F, 1.0F});
  wall->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(std::make_shared<eng::Material>());
  // Covers both Raycast forms, origin with direction and a Ray. The second misses only because its
  // mask leaves out the wall's layer. GetComponent('Renderer') finds the MeshRenderer through its
  // base kind.
  EXPECT_TRUE(Check(
      "local hit = Physics.Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), 100, LayerMask.GetMask('Walls'))\n"
      "local miss = Physics.Raycast(Ray.New(Vector3(0, 0, 0), Vector3(0, 0, 1)), 100, "
      "LayerMask.GetMask('Enemy'))\n"
      "w = hit.gameObject\n"
      "local r = w:GetComponent('Renderer') r.material.color = Color.New(1, 0, 0, 1)\n"
      "return math.abs(hit.distance - 4.5) < 1e-4 and miss == nil and w.name == 'wall' "
      "and r.material.color == Color.red and w:GetComponent('BoxCollider').typeName == 'BoxCollider'"))
      << LastError();
  // The global w still holds its handle after the object is destroyed. Reading a property or a
  // method through it must then give nil instead of raising an error.
  eng::GameObject::Destroy(wall);
  harness_.Step();
  EXPECT_TRUE(Check("return w.name == nil and w.GetComponent == nil")) << LastError();
}

}  // namespace lua_client_test

#include "client/lua/lua_export_lists.h"
#include "lua_exports/lua_export_table.h"

namespace lua_client_test {

// The export lists cannot drift from the bindings: a kind marked bound is reachable, one
// marked lacking is not, each client export answers through its namespace, and no black-listed
// member is reachable.
TEST_F(LuaClientTest, ExportListsMatchWhatLuaCanReach) {
  lua_State* L = LuaManager::Inst()->L();
  // A name counts as reachable if it has a registered metatable or a global. Both lookups push one
  // value even when nothing is found, so each is followed by one pop.
  const auto reachable = [&](std::string_view name) {
    const std::string n(name);
    luaL_getmetatable(L, n.c_str());
    const bool cls = lua_istable(L, -1);
    lua_pop(L, 1);
    const bool global = lua_getglobal(L, n.c_str()) != LUA_TNIL;
    lua_pop(L, 1);
    return cls || global;
  };
  // Compared for equality, so it fails both for a bound kind that is missing and for a lacking
  // kind that has become reachable.
  for (const auto& k : game::lua_exports::kKinds) { EXPECT_EQ(reachable(k.name), k.bound) << k.name; }
  for (const auto& v : game::lua_exports::kValueTypes) { EXPECT_TRUE(reachable(v)) << v; }
  for (const auto& e : game::lua_exports::kClientExports) {
    // An entry whose namespace and global are the same names the namespace itself. Otherwise the
    // two are joined with a dot, in the form Core.MsgCenter.
    const std::string path =
        e.ns == e.global ? std::string(e.ns) : std::string(e.ns) + "." + std::string(e.global);
    EXPECT_TRUE(Check("return " + path + " ~= nil")) << path;
  }
  EXPECT_TRUE(
      Check("return Core.MsgCenter == MsgCenter and Core.AudioHelper.PlayByCfg == AudioHelper.PlayByCfg"));
  // The count and the list are exact, order included, so adding or moving an export means updating
  // these lines.
  EXPECT_EQ(game::LuaParam::HotFix_NameSpace().size(), 19U);
  EXPECT_EQ(game::LuaCustomExport::by_property(),
            (std::vector<std::string>{"AppSettings", "View", "Core", "GameVersion", "Net", "Hint"}));

  // The black list reaches members the bindings do offer: a banned one goes, the rest stay.
  ASSERT_TRUE(Check("return GameObject.New('b').activeSelf == true and GameObject.Find ~= nil"));
  // One instance property and one static function are removed, covering both kinds of member. It
  // changes the live Lua state, so it runs after the reachability checks above.
  game::LuaCustomExport::RemoveMembers(L, {{"GameObject", "activeSelf"}, {"GameObject", "Find"}});
  EXPECT_TRUE(
      Check("local o = GameObject.New('c') return o.activeSelf == nil and GameObject.Find == nil "
            "and o.name == 'c'"));
  for (const auto& [type, member] : game::LuaCustomExport::BlackList()) {
    EXPECT_FALSE(eng::lua::HasMember(L, type.c_str(), member.c_str())) << type << "." << member;
  }
}

}  // namespace lua_client_test

#include "engine/platform/config_store.h"

namespace lua_client_test {

// Writes to the process-wide settings store, so the keys are erased at the end and later tests in
// the same process see the defaults again.
TEST(LuaLimitsSettings, KeysOverrideTheDefaultsAndBadValuesFallBack) {
  eng::ConfigStore& store = eng::ConfigStore::Process();
  store.Set("lua.max_instructions", "5000");
  store.Set("lua.max_memory_mb", "16");
  eng::lua::LuaLimits limits = game::ReadLuaLimits();
  EXPECT_EQ(limits.maxInstructions, 5000);
  EXPECT_EQ(limits.maxMemoryBytes, std::size_t{16} << 20);
  // Values out of range are replaced by the default, not clamped: -3 gives 10,000,000
  // instructions, and 100000 MB gives 64 MB.
  store.Set("lua.max_instructions", "-3");
  store.Set("lua.max_memory_mb", "100000");
  limits = game::ReadLuaLimits();
  EXPECT_EQ(limits.maxInstructions, 10'000'000);
  EXPECT_EQ(limits.maxMemoryBytes, std::size_t{64} << 20);
  store.Erase("lua.max_instructions");
  store.Erase("lua.max_memory_mb");
}

}  // namespace lua_client_test

namespace lua_client_test {

// docs/lua.md lists every kind and callback shape the export lists mark as lacking.
TEST(LuaDocs, ListTheKindsThisEngineLacks) {
  // The path is relative, so the test must be started with the source tree as its working
  // directory.
  std::ifstream in("docs/lua.md");
  ASSERT_TRUE(in) << "run from the source tree";
  std::ostringstream text;
  text << in.rdbuf();
  for (const auto& k : game::lua_exports::kKinds) {
    if (!k.bound) {
      // Searches for the name as a whole back-quoted table cell, so a mention in running text or
      // inside a longer name does not count.
      EXPECT_NE(text.str().find("| `" + std::string(k.name) + "` |"), std::string::npos) << k.name;
    }
  }
  for (const auto& c : game::lua_exports::kCallbacks) {
    if (!c.bound) {
      EXPECT_NE(text.str().find("| `" + std::string(c.name) + "` |"), std::string::npos) << c.name;
    }
  }
}

}  // namespace lua_client_test

namespace lua_client_test {

// An owner table nobody else refers to stays alive while it has registrations, and goes once
// they are removed.
TEST_F(LuaClientTest, OwnerStaysReferencedWhileItHasRegistrations) {
  // The weak table sees the owner without keeping it alive, and the do block ends the only local
  // reference. After the collections, only the registration can still be holding the owner.
  ASSERT_TRUE(
      Run("weak = setmetatable({}, { __mode = 'v' })\n"
          "do local owner = {} weak[1] = owner MsgCenter.A('kept_msg', owner, function() end) end\n"
          "collectgarbage() collectgarbage()"));
  EXPECT_TRUE(Check("return weak[1] ~= nil"));
  // The weak slot is the only way left to name the owner, so this works only while the
  // registration still holds it.
  ASSERT_TRUE(Run("MsgCenter.R('kept_msg', weak[1])"));
  harness_.Step();  // records removed during no call are released at once; a frame to be sure
  EXPECT_TRUE(Check("collectgarbage() collectgarbage() return weak[1] == nil"));
}

}  // namespace lua_client_test

#include "engine/ui/ui_component.h"
#include "engine/ui/ui_text_field.h"

namespace lua_client_test {

TEST_F(LuaClientTest, UIObjectsAnswerAndReadNilOnceDisposed) {
  auto panel = std::make_shared<eng::ui::UIComponent>();
  panel->SetName("panel");
  auto label = std::make_shared<eng::ui::UITextField>();
  label->SetName("b_txt_gold");
  panel->AddChild(label);
  lua_State* L = LuaManager::Inst()->L();
  game::PushUIObject(L, panel);
  lua_setglobal(L, "panel");
  // Lua writes to the same objects C++ holds, and its enabled property shows up as touchable on
  // the C++ side.
  ASSERT_TRUE(
      Run("clicks = 0\n"
          "txt = panel:GetChild('b_txt_gold') txt.text = 'gold 5' txt.visible = false panel.enabled = false\n"
          "token = panel:OnClick(function(obj, x, y) clicks = clicks + 1 where = obj.name .. '@' .. x end)"))
      << LastError();
  EXPECT_EQ(label->text(), "gold 5");
  EXPECT_FALSE(label->visible());
  EXPECT_FALSE(panel->touchable());
  eng::ui::EventContext ev;
  ev.position = {12.0F, 30.0F};
  panel->onClick.Emit(ev);
  EXPECT_TRUE(
      Check("return clicks == 1 and where == 'panel@12.0' and panel.numChildren == 1 "
            "and panel:GetChild('missing') == nil"))
      << LastError();
  EXPECT_FALSE(Run("txt.text = 5"));
  EXPECT_NE(LastError().find("UIObject.text: argument 1: expected string, got number 5"), std::string::npos);
  // The local shared pointers still own both objects, so the nil reads come from their disposed
  // state, not from freed memory. Disposing the panel also disposes its child label.
  panel->Dispose();
  EXPECT_TRUE(Check("return panel.name == nil and txt.text == nil")) << LastError();
}

}  // namespace lua_client_test

#include "client/diagnostics/debug_log.h"
#include "engine/rx/subject.h"

namespace lua_client_test {

TEST_F(LuaClientTest, LogSinkAndAdsRequestsFromLua) {
  // The log sink's switches and a module buffer.
  ASSERT_TRUE(Run(
      "DebugLog.SetOpenLog(true) DebugLog.SwitchModule('menu', true) DebugLog.SwitchBuffer('menu', true)\n"
      "DebugLog.SwitchTarget(OutputTarget.eBuffer, true) DebugLog.SwitchLevel(OutputLevel.eLog, true)\n"
      "DebugLog.Log('menu', 'opened')"))
      << LastError();
  // Only the menu module had its buffer switched on, so asking for any other gives nil rather than
  // an empty table.
  EXPECT_TRUE(
      Check("local b = DebugLog.GetBuffer('menu') return b ~= nil and #b == 1 and b[1]:find('opened') ~= nil "
            "and DebugLog.IsModuleOn('menu') and DebugLog.GetBuffer('other') == nil"))
      << LastError();
  // The file name may not contain a path, so a script cannot choose another folder for the output.
  EXPECT_FALSE(Run("DebugLog.OutputBufferToFile('menu', '../escape.txt')"));
  EXPECT_NE(LastError().find("argument 2: expected a plain file name"), std::string::npos) << LastError();
  ASSERT_TRUE(Run("DebugLog.ClearBuffer('menu') DebugLog.SetOpenLog(false)"));
  game::DebugLog::Shutdown();

  // An ads request: the callback gets the answer stream's outcome.
  EXPECT_TRUE(Check("return Core.Sdk.Ads.RequestRewardVideo(function() end) == false"));  // nobody answers
  int owner = 0;
  // The stream has already sent its value and completed before anyone subscribes. The replay
  // subject keeps that one value and passes it on at subscription, so the Lua callback has run by
  // the time the request returns.
  MsgCenter::AG(game::TypeMsgIds::ADS_REQUEST_REWARD_VIDEO, &owner, game::CallbackId::Token(&owner, 1), [] {
    auto subject = std::make_shared<eng::rx::ReplaySubject<bool>>(1);
    subject->OnNext(true);
    subject->OnCompleted();
    // The lambda holds the subject, keeping it alive for as long as the returned observable can be
    // subscribed to.
    return eng::rx::Observable<bool>(
        [subject](eng::rx::Observer<bool> o) { return subject->AsObservable().Subscribe(std::move(o)); });
  });
  EXPECT_TRUE(
      Check("rewarded = nil local asked = Core.Sdk.Ads.RequestRewardVideo(function(r) rewarded = r end) "
            "return asked and rewarded == true"))
      << LastError();
}

}  // namespace lua_client_test
