// Base of the collider components: a shape on its object's layer, placed by the object's
// world position, rotation and lossy scale. A collider takes part in ray casts and trigger
// events while it is enabled and its object is active in hierarchy; it joins the current
// engine's physics world on enable and leaves it on disable or destroy.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/bounds.h"
#include "engine/core/component.h"
#include "engine/physics/world_shape.h"

namespace eng {

class PhysicsWorld;

class Collider : public Component {
 public:
  ~Collider() override;

  // A trigger reports enter and exit to both objects' components instead of blocking.
  bool isTrigger() const { return is_trigger_; }
  void SetIsTrigger(bool trigger);
  // Offset of the shape's centre in the object's local space (scaled with the object).
  glm::vec3 center() const { return center_; }
  void SetCenter(const glm::vec3& center);

  // World-space axis-aligned box around the shape, computed from the current transform
  // (also while the collider is disabled).
  Bounds bounds() const { return ShapeBounds(WorldShapeNow()); }
  // The point of bounds() nearest to point.
  glm::vec3 ClosestPointOnBounds(const glm::vec3& point) const { return bounds().ClosestPoint(point); }
  // The shape placed by the object's current transform.
  WorldShape WorldShapeNow() const;
  // Bumped by every property change, so the physics world knows when to rebuild the shape.
  uint64_t PropertyVersion() const { return version_; }
  // True while the collider is in a physics world.
  bool IsRegistered() const { return world_ != nullptr; }

  void OnEnable() final;
  void OnDisable() final;
  // Reads "center" and "isTrigger", then the shape's own properties.
  void ReadProperties(const PropertyReader& props) final;

 protected:
  Collider() = default;
  // Fills the kind and the scaled dimensions; scale is the object's absolute lossy scale.
  virtual void FillShape(WorldShape& shape, const glm::vec3& scale) const = 0;
  virtual void ReadShapeProperties(const PropertyReader& props) = 0;
  void Touch() { ++version_; }

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;  // set by the world while registered
  uint64_t body_id_ = 0;
  uint64_t version_ = 1;
  glm::vec3 center_{0.0F};
  bool is_trigger_ = false;
};

// Rejects NaN and infinite values with a logged error naming the collider and property; true
// when the value may be used.
bool CheckColliderValue(const Collider& collider, const char* property, const glm::vec3& value);
// 'BoxCollider on "crate" (Scene/stage.prefab)': the collider, its object and, when the object
// came from a file, that file; what errors about a collider start with.
std::string ColliderOwnerText(const Collider& collider);

}  // namespace eng
