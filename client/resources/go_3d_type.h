// Kinds of 3D objects in a battle; the stage scene keeps one parent object per kind and places
// new objects under the parent of their kind.
#pragma once

#include <cstdint>

namespace game {

enum class Go3DType : int32_t {
  None = 0,
  Player = 1,
  Enemies = 2,
  Bullets = 3,
  Effects = 4,
  Gold = 5,
  Explosive = 6,
};

}  // namespace game
