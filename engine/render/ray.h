// A ray: an origin and a unit direction, in world space. Cameras make them from screen points;
// ray casts take them.
#pragma once

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace eng {

struct Ray {
  glm::vec3 origin{0.0F};
  glm::vec3 direction{0.0F, 0.0F, 1.0F};  // unit length when made by a camera

  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace eng
