// A box collider: size along the object's own axes, scaled by the object's lossy scale.
#pragma once

#include "engine/physics/collider.h"

namespace eng {

class BoxCollider : public Collider {
 public:
  std::string TypeName() const override { return "BoxCollider"; }
  // Local size; negative components are taken by their magnitude.
  glm::vec3 size() const { return size_; }
  void SetSize(const glm::vec3& size);

 protected:
  void FillShape(WorldShape& shape, const glm::vec3& scale) const override;
  void ReadShapeProperties(const PropertyReader& props) override;

 private:
  glm::vec3 size_{1.0F};
};

}  // namespace eng
