// A sphere collider; a non-uniform scale grows it by its largest axis, so it stays a sphere.
#pragma once

#include "engine/physics/collider.h"

namespace eng {

class SphereCollider : public Collider {
 public:
  std::string TypeName() const override { return "SphereCollider"; }
  float radius() const { return radius_; }
  void SetRadius(float radius);  // the magnitude is used

 protected:
  void FillShape(WorldShape& shape, const glm::vec3& scale) const override;
  void ReadShapeProperties(const PropertyReader& props) override;

 private:
  float radius_ = 0.5F;
};

}  // namespace eng
