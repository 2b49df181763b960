// Keys of the top-level game states. Only Init, Load, Lobby and Battle have a state object;
// Login and Update are reserved keys that are never switched to.
#pragma once

#include <string>

namespace game {

enum class TypeStateGame { Init = 0, Load = 1, Login = 2, Lobby = 3, Battle = 4, Update = 5 };

// "Init", "Load", ...; an out-of-range value gives its number.
std::string ToString(TypeStateGame type);

}  // namespace game
