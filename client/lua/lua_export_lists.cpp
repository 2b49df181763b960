// The export lists over the generated table.
#include "client/lua/lua_export_lists.h"

#include "engine/lua/lua_bind.h"
#include "lua_exports/lua_export_table.h"

namespace game {

// Turns the generated export tables into lists and applies them to a Lua state. The namespace list
// is built once, on first call, and shared by reference; the other lists are built afresh for each
// caller. Apply does the work on the state: it files existing globals under their namespaces, then
// strips the black-listed members.
const std::vector<std::string>& LuaParam::HotFix_NameSpace() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& ns : lua_exports::kNamespaces) { out.emplace_back(ns.name); }
    return out;
  }();
  return names;
}

std::vector<std::string> LuaCustomExport::by_property() {
  std::vector<std::string> out;
  for (const auto& ns : lua_exports::kNamespaces) {
    if (ns.client) { out.emplace_back(ns.name); }
  }
  return out;
}

// Each entry reads "name: note", the note coming from the table.
std::vector<std::string> LuaCustomExport::LackingKinds() {
  std::vector<std::string> out;
  for (const auto& k : lua_exports::kKinds) {
    if (!k.bound) { out.push_back(std::string(k.name) + ": " + std::string(k.note)); }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> LuaCustomExport::BlackList() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& b : lua_exports::kBlackList) { out.emplace_back(b.type, b.member); }
  return out;
}

void LuaCustomExport::RemoveMembers(lua_State* L,
                                    const std::vector<std::pair<std::string, std::string>>& members) {
  for (const auto& [type, member] : members) { eng::lua::RemoveMember(L, type.c_str(), member.c_str()); }
}

// Must run after the exports are registered, since a global that is still nil is skipped without a
// message. An entry with namespace Core and global MsgCenter makes the same value reachable as
// Core.MsgCenter.
void LuaCustomExport::Apply(lua_State* L) {
  for (const auto& e : lua_exports::kClientExports) {
    const std::string global(e.global);
    if (e.ns == e.global) {
      continue;  // the namespace itself (AppSettings)
    }
    // Exports without a global of their own live inside their namespace already
    // (View.ViewManager, Hint.HoldTip).
    if (lua_getglobal(L, global.c_str()) == LUA_TNIL) {
      // lua_getglobal pushes a value even when it is nil, so it has to be popped before moving on.
      lua_pop(L, 1);
      continue;
    }
    eng::lua::SetGlobalPath(L, std::string(e.ns) + "." + global);
  }
  RemoveMembers(L, BlackList());
}

}  // namespace game
