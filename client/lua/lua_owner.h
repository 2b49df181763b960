// The owner of a message registration made from Lua: the owner table's identity, named
// "LuaTable" in the registration's text form.
#pragma once

#include "client/core/msg_center.h"

namespace game {

struct LuaTable {};

inline Owner LuaOwner(const void* table) {
  Owner owner;
  owner.ptr = table;
  owner.type = &typeid(LuaTable);
  return owner;
}

}  // namespace game
