// Small vector helpers of the battle code.
#pragma once

#include <glm/vec3.hpp>

namespace game {

class Vector3Extends {
 public:
  // Squared distance; with is_ignore_y the height difference is left out (dx² + dz²).
  static float DistanceSquare(const glm::vec3& vec1, const glm::vec3& vec2, bool is_ignore_y) {
    const glm::vec3 d = vec1 - vec2;
    return d.x * d.x + (is_ignore_y ? 0.0F : d.y * d.y) + d.z * d.z;
  }
};

}  // namespace game
