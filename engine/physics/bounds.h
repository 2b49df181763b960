// An axis-aligned box in world space: a collider's bounds. Plain value type; the size and
// corners are derived from centre and extents, so the two can never disagree.
#pragma once

#include <glm/glm.hpp>

namespace eng {

struct Bounds {
  glm::vec3 center{0.0F};
  glm::vec3 extents{0.0F};  // half the size, never negative

  Bounds() = default;
  Bounds(const glm::vec3& c, const glm::vec3& size) : center(c), extents(glm::abs(size) * 0.5F) {}
  static Bounds FromMinMax(const glm::vec3& lo, const glm::vec3& hi) {
    return Bounds((lo + hi) * 0.5F, hi - lo);
  }

  glm::vec3 size() const { return extents * 2.0F; }
  glm::vec3 min() const { return center - extents; }
  glm::vec3 max() const { return center + extents; }
  // Points on the surface count as inside.
  bool Contains(const glm::vec3& p) const {
    const glm::vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
  }
  // The point of the box nearest to p (p itself when inside).
  glm::vec3 ClosestPoint(const glm::vec3& p) const { return glm::clamp(p, min(), max()); }
};

}  // namespace eng
