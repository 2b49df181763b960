// LuaBehaivourExtensions over the client's Lua state.
#include "client/lua/lua_behaivour_extensions.h"

#include "client/lua/lua_manager.h"

namespace game {

eng::lua::LuaBehaviour* LuaBehaivourExtensions::AddLuaComponent(eng::GameObject* gameObj,
                                                                std::string_view luaPath) {
  // Uses LuaManager's host, so the script shares one Lua state with the client's exports and the
  // scripted menus.
  return eng::lua::LuaBehaviour::Attach(LuaManager::Inst()->Host(), gameObj, luaPath);
}

// For C++ callers, with arguments and results as std::any; the Lua export of the same name calls
// the function directly on the Lua stack instead.
std::vector<std::any> LuaBehaivourExtensions::CallFunc(const eng::lua::LuaRef& luaTable,
                                                       std::string_view funcName,
                                                       const std::vector<std::any>& args) {
  return eng::lua::CallFunc(luaTable, funcName, args);
}

}  // namespace game
