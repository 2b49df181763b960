// Box collider: its local size, scaled per axis.
#include "engine/physics/box_collider.h"

#include <cmath>

#include "engine/assets/asset_error.h"
#include "engine/assets/property_reader.h"

namespace eng {

void BoxCollider::SetSize(const glm::vec3& size) {
  // A refused value returns before Touch(), so the version stays and the physics world keeps its
  // shape.
  if (!CheckColliderValue(*this, "size", size)) { return; }
  size_ = size;
  Touch();
}

void BoxCollider::FillShape(WorldShape& shape, const glm::vec3& scale) const {
  shape.kind = ShapeKind::Box;
  // scale arrives already absolute: size (2, -4, 1) under scale (1, 2, 1) gives half extents (1,
  // 4, 0.5).
  shape.half_extents = glm::abs(size_) * scale * 0.5F;
}

void BoxCollider::ReadShapeProperties(const PropertyReader& props) {
  const glm::vec3 s = props.GetVec3("size", size_);
  if (!(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z))) {
    throw AssetError("property 'size': expected finite numbers");
  }
  // No Touch() here: ReadProperties calls it once this returns.
  size_ = s;
}

}  // namespace eng
