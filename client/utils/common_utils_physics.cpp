// The ray, collider and animator helpers of CommonUtils (kept apart from the plain helpers so
// those stay free of the physics and animation headers).
#include "client/utils/common_utils.h"

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/tags_layers.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/sphere_collider.h"

namespace game {

namespace {
uint32_t MaskOf(int layer_mask) {
  // Any negative value selects the default layer, so a mask with its top bit set can't be passed
  // through this int.
  if (layer_mask < 0) { return eng::Layers::GetMask({"WallOrGround"}); }
  return static_cast<uint32_t>(layer_mask);
}
}  // namespace

// Looks at a single hit within 100 units. If the object hit carries no box collider the result is
// null, even when a box lies further along the ray.
eng::BoxCollider* CommonUtils::GetRayHitBoxCollider(const glm::vec3& from_pos, const glm::vec3& dir,
                                                    int layer_mask) {
  const auto hit = eng::Physics::Raycast(from_pos, dir, 100.0F, MaskOf(layer_mask));
  if (!hit || hit->gameObject == nullptr) { return nullptr; }
  return hit->gameObject->GetComponent<eng::BoxCollider>();
}

eng::RaycastHit CommonUtils::GetRayHitInfo(const glm::vec3& from_pos, const glm::vec3& dir,
                                           float max_distance, int layer_mask) {
  // Turns a miss into an empty record, so callers test its collider rather than an optional.
  return eng::Physics::Raycast(from_pos, dir, max_distance, MaskOf(layer_mask)).value_or(eng::RaycastHit{});
}

float CommonUtils::GetRadiusOfSceneObject(const eng::GameObject* go) {
  if (go == nullptr) { return 0.5F; }
  const auto* capsule = go->GetComponent<eng::CapsuleCollider>();
  if (capsule == nullptr) { return 0.5F; }
  // Only the object's own x scale counts: scales of its parents and differing y or z scales don't
  // change the result.
  return capsule->radius() * go->transform().localScale().x;
}

// Height plays no part. The box grows by radius on each side, keeping square corners, and its edge
// is outside: with x bounds 0 to 2 and radius 0.5, x = 2.4 passes and 2.5 fails.
bool CommonUtils::IsInsider(const glm::vec3& end_pos, float radius, const eng::BoxCollider* box_collider) {
  if (box_collider == nullptr) { return false; }
  const eng::Bounds bounds = box_collider->bounds();
  const glm::vec3 min = bounds.min();
  const glm::vec3 max = bounds.max();
  return end_pos.x > min.x - radius && end_pos.x < max.x + radius && end_pos.z > min.z - radius &&
         end_pos.z < max.z + radius;
}

// ignore_y affects spheres only, since the box test never looks at y.
bool CommonUtils::IsInsider(const glm::vec3& end_pos, float radius, const eng::Collider* collider,
                            bool ignore_y) {
  if (collider == nullptr) { return false; }
  if (const auto* box = dynamic_cast<const eng::BoxCollider*>(collider)) {
    // The typed pointer and three arguments select the box overload, so this isn't recursion.
    return IsInsider(end_pos, radius, box);
  }
  if (dynamic_cast<const eng::SphereCollider*>(collider) != nullptr) {
    const eng::Bounds bounds = collider->bounds();
    glm::vec3 d = end_pos - bounds.center;
    if (ignore_y) { d.y = 0.0F; }
    const float reach = bounds.extents.x + radius;  // the world radius of the sphere
    // Compares squares to avoid a root. Unlike the box test, the edge counts as inside: extent 1
    // and radius 0.5 give a reach of 1.5, and a point exactly 1.5 away passes (2.25 <= 2.25).
    return glm::dot(d, d) <= reach * reach;
  }
  return false;
}

float CommonUtils::GetDefaultAnimTimeLength(const eng::Animator* animator, std::string_view anim_name) {
  if (animator == nullptr || animator->runtimeAnimatorController() == nullptr) { return 0.0F; }
  for (const auto& clip : animator->runtimeAnimatorController()->animationClips()) {
    // Empty clip slots are skipped, and the first clip with a matching name decides the length.
    if (clip && clip->name == anim_name) { return clip->length; }
  }
  return 0.0F;
}

}  // namespace game
