// Sphere collider: the radius grows with the largest axis of the object's scale.
#include "engine/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset_error.h"
#include "engine/assets/property_reader.h"

namespace eng {

// Stores a sphere's radius, turning bad values away before they are kept, and scales it to world
// size when the shape is built.
void SphereCollider::SetRadius(float radius) {
  if (!CheckColliderValue(*this, "radius", glm::vec3(radius))) { return; }
  radius_ = radius;
  Touch();
}

void SphereCollider::FillShape(WorldShape& shape, const glm::vec3& scale) const {
  shape.kind = ShapeKind::Sphere;
  // The sign is dropped here, not on storing: a radius_ of -0.5 under scale (1, 2, 3) gives 1.5.
  shape.radius = std::fabs(radius_) * std::max({scale.x, scale.y, scale.z});
}

void SphereCollider::ReadShapeProperties(const PropertyReader& props) {
  const float r = props.GetFloat("radius", radius_);
  if (!std::isfinite(r)) { throw AssetError("property 'radius': expected a finite number"); }
  radius_ = r;
}

}  // namespace eng
