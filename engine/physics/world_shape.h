// A collider's shape placed in the world (centre, rotation, scaled dimensions), and the exact
// geometry on it: ray entry and bounds. The physics world keeps one per collider, recomputed
// when its transform or properties change.
#pragma once

#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/bounds.h"

namespace eng {

enum class ShapeKind { Box, Sphere, Capsule };

struct WorldShape {
  ShapeKind kind = ShapeKind::Box;
  glm::vec3 center{0.0F};                      // world
  glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};  // world
  glm::vec3 half_extents{0.0F};                // box, world units along its own axes
  float radius = 0.0F;                         // sphere and capsule
  float half_segment = 0.0F;                   // capsule: half the distance between cap centres
  int axis = 1;                                // capsule: 0 x, 1 y, 2 z (own axes)

  bool SameDimensions(const WorldShape& other) const;
};

struct ShapeRayHit {
  float distance = 0.0F;
  glm::vec3 normal{0.0F};
};

// Where a ray enters the shape, within max_distance; direction must be unit length. A ray
// that starts inside the shape does not hit it (it has no entry point).
std::optional<ShapeRayHit> IntersectRay(const WorldShape& shape, const glm::vec3& origin,
                                        const glm::vec3& direction, float max_distance);
Bounds ShapeBounds(const WorldShape& shape);

}  // namespace eng
