// Lua behaviours and CallFunc.
#include "engine/lua/lua_behaviour.h"

#include <memory>

#include "engine/core/game_object.h"

namespace eng::lua {

// Runs Lua scripts as scene components and lets C++ call named functions of a Lua table. Attach
// runs a script, keeps the table it returns in a registry reference and hands the new behaviour to
// the object. The component hooks then look their function up by name in that table on every call,
// so a script may add or replace a hook while it runs. Awake fills in the scene handles before the
// script's own Awake, and OnDestroy gives the table up as its last step.
LuaBehaviour* LuaBehaviour::Attach(LuaHost& host, GameObject* obj, std::string_view lua_path) {
  if (obj == nullptr) {
    host.ReportError(lua_path, "AddLuaComponent on a missing scene object", {});
    return nullptr;
  }
  lua_State* L = host.L();
  std::string error;
  const std::string path = LuaHost::ScriptPath(lua_path, &error);
  if (path.empty()) {
    host.ReportError(lua_path, error, {});
    return nullptr;
  }
  const int top = lua_gettop(L);
  if (!host.RunScript(path, 1)) { return nullptr; }
  if (!lua_istable(L, -1)) {
    host.ReportError(
        path, "the script of a Lua behaviour must return a table, it returned " + DescribeValue(L, -1), {});
    lua_settop(L, top);
    return nullptr;
  }
  auto behaviour = std::make_unique<LuaBehaviour>();
  // The registry reference keeps the table from being collected once the stack is cut back to top.
  behaviour->table_ = LuaRef(L, -1);
  behaviour->path_ = path;
  lua_settop(L, top);
  // Attaching runs Awake at once when the object is active.
  return static_cast<LuaBehaviour*>(obj->AddComponent(std::move(behaviour)));
}

// The field lookup follows __index, so a hook may also come from a table the script's table
// inherits from. Whatever is not a function, nil included, is skipped without an error.
void LuaBehaviour::CallHook(const char* name) {
  lua_State* L = table_.state();
  if (L == nullptr) { return; }
  const int top = lua_gettop(L);
  table_.Push(L);
  lua_getfield(L, -1, name);
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    lua_settop(L, top);
    return;
  }
  lua_insert(L, -2);  // function, self
  if (std::string_view(name) == "Update") {
    // Every frame: its error context is made once.
    if (update_context_.empty()) { update_context_ = path_ + " Update"; }
    LuaHost::From(L)->PCall(1, 0, update_context_);
  } else {
    LuaHost::From(L)->PCall(1, 0, path_ + " " + name);
  }
  lua_settop(L, top);
}

// Each lua_setfield pops its value and leaves the table on top again, so index -2 fits all three.
// Fields of these names that the script had already set are overwritten.
void LuaBehaviour::Awake() {
  lua_State* L = table_.state();
  if (L == nullptr) { return; }
  table_.Push(L);
  PushObject(L, gameObject());
  lua_setfield(L, -2, "gameObject");
  PushTransform(L, &transform());
  lua_setfield(L, -2, "transform");
  // The class name must be the one OpenBehaviourKind defines, or table and scriptPath would not
  // resolve on the handle.
  PushComponent(L, this, "LuaBehaviour");
  lua_setfield(L, -2, "behaviour");
  lua_pop(L, 1);
  CallHook("Awake");
}

void LuaBehaviour::Start() { CallHook("Start"); }
void LuaBehaviour::Update() { CallHook("Update"); }

// Reset has to come last: the hook needs the table, and holding the reference during the signal
// stops Lua from reusing the table's address, which listeners get as its identity.
void LuaBehaviour::OnDestroy() {
  CallHook("OnDestroy");
  if (lua_State* L = table_.state()) { LuaHost::From(L)->onOwnerReleased.Emit(table_.Pointer()); }
  table_.Reset();
}

std::vector<std::any> CallFunc(const LuaRef& table, std::string_view name,
                               const std::vector<std::any>& args) {
  lua_State* L = table.state();
  if (L == nullptr) { return {}; }
  const int top = lua_gettop(L);
  table.Push(L);
  if (!lua_istable(L, -1)) {
    lua_settop(L, top);
    return {};
  }
  // Pushed with its length because a string_view need not end in a zero byte.
  lua_pushlstring(L, name.data(), name.size());
  lua_gettable(L, -2);
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    lua_settop(L, top);
    return {};
  }
  // Built before the arguments are pushed, while the function is still at -1.
  const std::string context = "CallFunc " + std::string(name) + " (" + LuaHost::FunctionWhere(L, -1) + ")";
  for (const std::any& a : args) { PushAny(L, a); }
  std::vector<std::any> results;
  if (LuaHost::From(L)->PCall(static_cast<int>(args.size()), LUA_MULTRET, context)) {
    // The table stays at top + 1 and the results follow it. With top = 5 and three results the
    // stack ends at 9, so n = 9 - 6 = 3 and the first result is read from slot 7.
    const int n = lua_gettop(L) - (top + 1);
    for (int i = 1; i <= n; ++i) {
      try {
        results.push_back(ToAny(L, top + 1 + i));
      } catch (const ArgError&) {
        results.emplace_back();  // a destroyed object among the results reads as nothing
      }
    }
  }
  lua_settop(L, top);
  return results;
}

// Naming Component as the base lets ToComponent accept these handles; the dynamic_cast in each
// getter then narrows to the C++ type, which the Lua class name alone does not prove.
void OpenBehaviourKind(lua_State* L) {
  DefineClass(L, {"LuaBehaviour",
                  "Component",
                  {{"table", nullptr,
                    [](lua_State* s) {
                      auto* b = dynamic_cast<LuaBehaviour*>(ToComponent(s, 1));
                      if (b == nullptr) {
                        return luaL_error(s, "LuaBehaviour.table: not a live LuaBehaviour");
                      }
                      b->table().Push(s);
                      return 1;
                    }},
                   {"scriptPath", nullptr,
                    [](lua_State* s) {
                      auto* b = dynamic_cast<LuaBehaviour*>(ToComponent(s, 1));
                      if (b == nullptr) {
                        return luaL_error(s, "LuaBehaviour.scriptPath: not a live LuaBehaviour");
                      }
                      lua_pushstring(s, b->scriptPath().c_str());
                      return 1;
                    }}},
                  [](lua_State* s, int idx) { return ToComponent(s, idx) != nullptr; }});
  RegisterComponentClass("LuaBehaviour", "LuaBehaviour");
}

}  // namespace eng::lua
