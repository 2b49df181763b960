// Exact ray entry and bounds for boxes, spheres and capsules. Rays are tested in
// the shape's own frame (the rotation is orthonormal, so distances carry over unchanged); the
// broadphase only proposes candidates, the answer comes from here.
#include "engine/physics/world_shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

namespace {

glm::vec3 AxisVector(int axis) {
  glm::vec3 v(0.0F);
  v[axis] = 1.0F;
  return v;
}

// The two cap centres of a capsule, in world space.
void CapsuleEnds(const WorldShape& s, glm::vec3& a, glm::vec3& b) {
  const glm::vec3 along = s.rotation * AxisVector(s.axis) * s.half_segment;
  a = s.center - along;
  b = s.center + along;
}

glm::vec3 ClosestOnSegment(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p) {
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  if (len2 <= 0.0F) { return a; }
  const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0F, 1.0F);
  return a + ab * t;
}

// Entry distance into a sphere for an origin outside it; none when missed or behind.
std::optional<float> SphereEntry(const glm::vec3& c, float r, const glm::vec3& o, const glm::vec3& d) {
  const glm::vec3 oc = o - c;
  const float b = glm::dot(oc, d);
  const float cc = glm::dot(oc, oc) - r * r;
  if (cc > 0.0F && b > 0.0F) {
    return std::nullopt;  // outside and pointing away
  }
  const float disc = b * b - cc;
  if (disc < 0.0F) { return std::nullopt; }
  const float t = -b - std::sqrt(disc);
  if (t < 0.0F) { return std::nullopt; }
  return t;
}

std::optional<ShapeRayHit> BoxRay(const WorldShape& s, const glm::vec3& origin, const glm::vec3& dir) {
  const glm::quat inv = glm::conjugate(s.rotation);
  const glm::vec3 o = inv * (origin - s.center);
  const glm::vec3 d = inv * dir;
  const glm::vec3& h = s.half_extents;
  float t_enter = -std::numeric_limits<float>::infinity();
  float t_exit = std::numeric_limits<float>::infinity();
  int enter_axis = -1;
  float enter_sign = 0.0F;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12F) {
      if (std::fabs(o[i]) > h[i]) {
        return std::nullopt;  // parallel and outside this slab
      }
      continue;
    }
    float t1 = (-h[i] - o[i]) / d[i];
    float t2 = (h[i] - o[i]) / d[i];
    if (t1 > t2) { std::swap(t1, t2); }
    if (t1 > t_enter) {
      t_enter = t1;
      enter_axis = i;
      enter_sign = d[i] > 0.0F ? -1.0F : 1.0F;
    }
    t_exit = std::min(t_exit, t2);
    if (t_enter > t_exit) { return std::nullopt; }
  }
  if (enter_axis < 0 || t_enter < 0.0F) {
    return std::nullopt;  // inside, or the box is behind
  }
  glm::vec3 n(0.0F);
  n[enter_axis] = enter_sign;
  return ShapeRayHit{t_enter, s.rotation * n};
}

std::optional<ShapeRayHit> CapsuleRay(const WorldShape& s, const glm::vec3& o, const glm::vec3& d) {
  glm::vec3 a;
  glm::vec3 b;
  CapsuleEnds(s, a, b);
  const float r = s.radius;
  const glm::vec3 nearest = ClosestOnSegment(a, b, o);
  if (glm::dot(o - nearest, o - nearest) <= r * r) {
    return std::nullopt;  // starts inside
  }
  // The capsule is the union of two spheres and the side of a cylinder; the origin lies
  // outside all of them, so the first entry into the union is the smallest entry of each.
  float best = std::numeric_limits<float>::infinity();
  if (auto t = SphereEntry(a, r, o, d)) { best = std::min(best, *t); }
  if (auto t = SphereEntry(b, r, o, d)) { best = std::min(best, *t); }
  const glm::vec3 ba = b - a;
  const float baba = glm::dot(ba, ba);
  if (baba > 0.0F) {
    const glm::vec3 oa = o - a;
    const float bard = glm::dot(ba, d);
    const float baoa = glm::dot(ba, oa);
    const float qa = baba - bard * bard;
    if (qa > 1e-12F * baba) {  // not parallel to the axis
      const float qb = baba * glm::dot(d, oa) - baoa * bard;
      const float qc = baba * glm::dot(oa, oa) - baoa * baoa - r * r * baba;
      const float disc = qb * qb - qa * qc;
      if (disc >= 0.0F) {
        const float t = (-qb - std::sqrt(disc)) / qa;
        const float y = baoa + t * bard;
        if (t >= 0.0F && y >= 0.0F && y <= baba) { best = std::min(best, t); }
      }
    }
  }
  if (!std::isfinite(best)) { return std::nullopt; }
  const glm::vec3 p = o + d * best;
  const glm::vec3 out = p - ClosestOnSegment(a, b, p);
  const float len = glm::length(out);
  return ShapeRayHit{best, len > 0.0F ? out / len : -d};
}

}  // namespace

bool WorldShape::SameDimensions(const WorldShape& other) const {
  return kind == other.kind && half_extents == other.half_extents && radius == other.radius &&
         half_segment == other.half_segment && axis == other.axis;
}

std::optional<ShapeRayHit> IntersectRay(const WorldShape& shape, const glm::vec3& origin,
                                        const glm::vec3& direction, float max_distance) {
  std::optional<ShapeRayHit> hit;
  switch (shape.kind) {
    case ShapeKind::Box:
      hit = BoxRay(shape, origin, direction);
      break;
    case ShapeKind::Sphere:
      if (glm::dot(origin - shape.center, origin - shape.center) > shape.radius * shape.radius) {
        if (auto t = SphereEntry(shape.center, shape.radius, origin, direction)) {
          const glm::vec3 out = origin + direction * *t - shape.center;
          const float len = glm::length(out);
          hit = ShapeRayHit{*t, len > 0.0F ? out / len : -direction};
        }
      }
      break;
    case ShapeKind::Capsule:
      hit = CapsuleRay(shape, origin, direction);
      break;
  }
  if (hit && hit->distance > max_distance) { return std::nullopt; }
  return hit;
}

Bounds ShapeBounds(const WorldShape& shape) {
  switch (shape.kind) {
    case ShapeKind::Box: {
      // Each world axis gathers the box's half extents through the absolute rotation.
      const glm::mat3 r = glm::mat3_cast(shape.rotation);
      glm::vec3 ext(0.0F);
      for (int col = 0; col < 3; ++col) { ext += glm::abs(r[col]) * shape.half_extents[col]; }
      return Bounds{shape.center, ext};
    }
    case ShapeKind::Sphere:
      return Bounds{shape.center, glm::vec3(shape.radius)};
    case ShapeKind::Capsule: {
      glm::vec3 a;
      glm::vec3 b;
      CapsuleEnds(shape, a, b);
      const glm::vec3 r(shape.radius);
      return Bounds::FromMinMax(glm::min(a, b) - r, glm::max(a, b) + r);
    }
  }
  return {};
}

}  // namespace eng
