// A behaviour scripted in Lua: the script at a path returns a table whose Awake, Start, Update
// and OnDestroy functions (each optional, called with the table as self) run as the component's
// hooks. Before Awake the table gets gameObject, transform and behaviour. An error in a hook is
// logged and the frame goes on. On destroy, after the script's OnDestroy, the host is told the
// table is gone so the registrations it owns can be removed.
#pragma once

#include <any>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/lua/lua_bind.h"

namespace eng {
class GameObject;
}

namespace eng::lua {

class LuaBehaviour : public Component {
 public:
  LuaBehaviour() = default;

  // Runs the script and attaches a behaviour over its table to obj; null (and the error logged)
  // when the script fails or returns no table.
  static LuaBehaviour* Attach(LuaHost& host, GameObject* obj, std::string_view lua_path);

  const LuaRef& table() const { return table_; }
  const std::string& scriptPath() const { return path_; }
  std::string TypeName() const override { return "LuaBehaviour"; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Calls table[name](table) when it is a function.
  void CallHook(const char* name);

  LuaRef table_;
  std::string path_;
  std::string update_context_;
};

// Looks up the function named name in the table; when there is one, calls it with args
// (protected) and returns its results; otherwise, or on an error (logged), returns none.
std::vector<std::any> CallFunc(const LuaRef& table, std::string_view name, const std::vector<std::any>& args);

// The class "LuaBehaviour" for scripts (its table and script path); part of OpenCoreKinds.
void OpenBehaviourKind(lua_State* L);

}  // namespace eng::lua
