// Where the main camera is sent: the stage's far position (ducked) or near one (risen).
#pragma once

#include <cstdint>

namespace game {

enum class CameraMoveType : int32_t { None = -1, ToFar = 0, ToNear = 1 };

}  // namespace game
