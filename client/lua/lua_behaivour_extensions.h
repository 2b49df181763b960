// The two bridge functions between scene objects and Lua: attach a Lua-scripted behaviour to a
// scene object, and call a function of a Lua table by name when it has one.
#pragma once

#include <any>
#include <string_view>
#include <vector>

#include "engine/lua/lua_behaviour.h"

namespace eng {
class GameObject;
}

namespace game {

class LuaBehaivourExtensions {
 public:
  // Runs the script at luaPath in the client's Lua state and attaches a behaviour over the
  // table it returns; null (the error logged) when it cannot.
  static eng::lua::LuaBehaviour* AddLuaComponent(eng::GameObject* gameObj, std::string_view luaPath);
  // luaTable[funcName](args...) when that is a function: its results; otherwise none.
  static std::vector<std::any> CallFunc(const eng::lua::LuaRef& luaTable, std::string_view funcName,
                                        const std::vector<std::any>& args);
};

}  // namespace game
