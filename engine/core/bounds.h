// An axis-aligned bounding box as centre and extents (half sizes; never negative). Meshes keep
// theirs in local space; renderers and colliders report theirs in world space. The size and
// corners are derived, so they can never disagree with the centre and extents.
#pragma once

#include <algorithm>

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace eng {

struct Bounds {
  glm::vec3 center{0.0F};
  glm::vec3 extents{0.0F};

  glm::vec3 size() const { return extents * 2.0F; }
  glm::vec3 min() const { return center - extents; }
  glm::vec3 max() const { return center + extents; }

  static Bounds FromMinMax(const glm::vec3& lo, const glm::vec3& hi) {
    return {(lo + hi) * 0.5F, (hi - lo) * 0.5F};
  }
  bool Contains(const glm::vec3& p) const {
    const glm::vec3 lo = min();
    const glm::vec3 hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
  }
  // The point of the box closest to p (p itself when inside).
  glm::vec3 ClosestPoint(const glm::vec3& p) const { return glm::clamp(p, min(), max()); }
  void Encapsulate(const glm::vec3& p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }
  void Encapsulate(const Bounds& b) {
    *this = FromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max()));
  }
  // The box around this box after an affine transform (all eight corners).
  Bounds Transformed(const glm::mat4& m) const {
    const glm::vec3 lo = min();
    const glm::vec3 hi = max();
    glm::vec3 out_lo(0.0F);
    glm::vec3 out_hi(0.0F);
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 corner((i & 1) != 0 ? hi.x : lo.x, (i & 2) != 0 ? hi.y : lo.y,
                             (i & 4) != 0 ? hi.z : lo.z);
      const glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1.0F));
      out_lo = i == 0 ? w : glm::min(out_lo, w);
      out_hi = i == 0 ? w : glm::max(out_hi, w);
    }
    return FromMinMax(out_lo, out_hi);
  }
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace eng
