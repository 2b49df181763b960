// Capsule collider: the length scales with its own axis, the radius with the wider of the
// other two.
#include "engine/physics/capsule_collider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/asset_error.h"
#include "engine/assets/property_reader.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"

namespace eng {

void CapsuleCollider::SetRadius(float radius) {
  // The float is spread over a vector to use the shared finite check. A negative radius passes and
  // is stored as given; FillShape takes its magnitude.
  if (!CheckColliderValue(*this, "radius", glm::vec3(radius))) { return; }
  radius_ = radius;
  Touch();
}

void CapsuleCollider::SetHeight(float height) {
  if (!CheckColliderValue(*this, "height", glm::vec3(height))) { return; }
  height_ = height;
  Touch();
}

void CapsuleCollider::SetDirection(int direction) {
  // FillShape indexes scale with the direction, so a value outside 0 to 2 must never be stored.
  if (direction < 0 || direction > 2) {
    log::Error(ColliderOwnerText(*this) + ": direction " + std::to_string(direction) +
               " is not 0 (x), 1 (y) or 2 (z); it stays " + std::to_string(direction_));
    return;
  }
  direction_ = direction;
  Touch();
}

void CapsuleCollider::FillShape(WorldShape& shape, const glm::vec3& scale) const {
  shape.kind = ShapeKind::Capsule;
  shape.axis = direction_;
  // The modulo picks the two axes across the capsule: direction 1 (y) compares the scales of z and
  // x.
  const float side = std::max(scale[(direction_ + 1) % 3], scale[(direction_ + 2) % 3]);
  shape.radius = std::fabs(radius_) * side;
  const float length = std::fabs(height_) * scale[direction_];
  // Takes the caps off the length. Height 2 and radius 0.5 at unit scale leave 1 - 0.5 = 0.5; with
  // a side scale of 3 the radius is 1.5, and 1 - 1.5 is clamped to 0, a sphere.
  shape.half_segment = std::max(0.0F, length * 0.5F - shape.radius);
}

void CapsuleCollider::ReadShapeProperties(const PropertyReader& props) {
  const float r = props.GetFloat("radius", radius_);
  const float h = props.GetFloat("height", height_);
  const int dir = props.GetInt("direction", direction_);
  if (!std::isfinite(r)) { throw AssetError("property 'radius': expected a finite number"); }
  if (!std::isfinite(h)) { throw AssetError("property 'height': expected a finite number"); }
  if (dir < 0 || dir > 2) {
    throw AssetError("property 'direction': expected 0 (x), 1 (y) or 2 (z), got " + std::to_string(dir));
  }
  // Stored only after all three values passed, so a throw above leaves the old dimensions
  // together.
  radius_ = r;
  height_ = h;
  direction_ = dir;
}

}  // namespace eng
