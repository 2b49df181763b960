// The collider base: shared properties, world placement, prefab properties, and joining and
// leaving the physics world with the component's enable state.
#include "engine/physics/collider.h"

#include <cmath>
#include <string>

#include "engine/assets/asset_error.h"
#include "engine/assets/property_reader.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/physics/physics_world.h"

namespace eng {

namespace {}  // namespace

std::string ColliderOwnerText(const Collider& c) {
  const GameObject* obj = c.gameObject();
  std::string text =
      c.TypeName() + " on \"" + (obj != nullptr ? obj->name() : std::string("(detached)")) + "\"";
  // The file is added only when the object has one, so objects made in code get no empty brackets.
  if (obj != nullptr && !obj->sourceFile().empty()) { text += " (" + obj->sourceFile() + ")"; }
  return text;
}

bool CheckColliderValue(const Collider& collider, const char* property, const glm::vec3& value) {
  if (std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z)) { return true; }
  log::Error(ColliderOwnerText(collider) + ": " + property + " must be finite; the old value stays");
  return false;
}

// Passes false so that touching pairs are dropped without exit events: the derived part is already
// destroyed here, and handlers must not be handed such a collider.
Collider::~Collider() {
  // Normally OnDisable has left the world already; this covers a collider freed without it.
  if (world_ != nullptr) { world_->Unregister(this, false); }
}

void Collider::SetIsTrigger(bool trigger) {
  // Setting the same value leaves the version alone, which spares the world a refresh.
  if (trigger == is_trigger_) { return; }
  is_trigger_ = trigger;
  Touch();
}

void Collider::SetCenter(const glm::vec3& center) {
  if (!CheckColliderValue(*this, "center", center)) { return; }
  center_ = center;
  Touch();
}

WorldShape Collider::WorldShapeNow() const {
  WorldShape shape;
  glm::vec3 scale(1.0F);
  if (gameObject() != nullptr) {
    const Transform& t = transform();
    shape.center = t.TransformPoint(center_);
    shape.rotation = t.rotation();
    // A mirrored object with scale (-2, 1, 1) hands FillShape (2, 1, 1), since dimensions must not
    // turn negative.
    scale = glm::abs(t.lossyScale());
  } else {
    // Without an object the local offset serves as the position, at scale 1.
    shape.center = center_;
  }
  FillShape(shape, scale);
  return shape;
}

void Collider::OnEnable() {
  // ForObject gives null without a current engine or for an object of another world; the collider
  // then stays unregistered.
  if (PhysicsWorld* world = PhysicsWorld::ForObject(gameObject())) { world->Register(this); }
}

void Collider::OnDisable() {
  // Leaves the world it joined, whichever engine is current now, and sends the exits of its
  // touching pairs.
  if (world_ != nullptr) { world_->Unregister(this, true); }
}

void Collider::ReadProperties(const PropertyReader& props) {
  const glm::vec3 c = props.GetVec3("center", center_);
  if (!(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z))) {
    throw AssetError("property 'center': expected finite numbers");
  }
  center_ = c;
  is_trigger_ = props.GetBool("isTrigger", is_trigger_);
  ReadShapeProperties(props);
  // One bump after the shared and the shape's values are stored covers them all.
  Touch();
}

}  // namespace eng
