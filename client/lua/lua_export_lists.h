// The export configuration of the Lua layer, generated from tools/lua_exports.txt: the hot-fix
// namespaces (LuaParam.HotFix_NameSpace), and the LuaCustomExport lists (client exports by
// namespace, callback signatures, value types, engine kinds, the black list).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace game {

class LuaParam {
 public:
  // The 19 namespaces, in order.
  static const std::vector<std::string>& HotFix_NameSpace();
};

class LuaCustomExport {
 public:
  // The hot-fix namespaces the client has (exported by namespace).
  static std::vector<std::string> by_property();
  // The kinds of the lists that this engine lacks, with why (for docs and diagnostics).
  static std::vector<std::string> LackingKinds();
  // Reaches each client export through its namespace too (Core.MsgCenter is MsgCenter), then
  // drops every black-listed member from the classes and global tables.
  static void Apply(lua_State* L);
  // Drops the members named by "Type.member" entries (the black list's form).
  static void RemoveMembers(lua_State* L, const std::vector<std::pair<std::string, std::string>>& members);
  // Every black-listed member as "Type.member".
  static std::vector<std::pair<std::string, std::string>> BlackList();
};

}  // namespace game
