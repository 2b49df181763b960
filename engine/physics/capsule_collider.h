// A capsule collider: a segment along one of the object's axes (direction 0 x, 1 y, 2 z) with
// hemispherical caps. height is the whole length, caps included; a height below twice the
// radius leaves a sphere. The radius scales by the larger of the two other axes' scales.
#pragma once

#include "engine/physics/collider.h"

namespace eng {

class CapsuleCollider : public Collider {
 public:
  std::string TypeName() const override { return "CapsuleCollider"; }
  float radius() const { return radius_; }
  void SetRadius(float radius);  // the magnitude is used
  float height() const { return height_; }
  void SetHeight(float height);  // the magnitude is used
  int direction() const { return direction_; }
  // 0, 1 or 2; anything else is refused with an error and the direction stays.
  void SetDirection(int direction);

 protected:
  void FillShape(WorldShape& shape, const glm::vec3& scale) const override;
  void ReadShapeProperties(const PropertyReader& props) override;

 private:
  float radius_ = 0.5F;
  float height_ = 2.0F;
  int direction_ = 1;
};

}  // namespace eng
