// Physics queries on the current engine's colliders: ray casts against a layer mask. Every
// query first brings the colliders in line with their transforms, so objects moved since the
// last fixed step are found where they are now. Trigger colliders are hit by rays unless the
// query passes QueryTriggers::Ignore.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

namespace eng {

class Collider;
class GameObject;

enum class QueryTriggers { Collide, Ignore };

// Raw pointers: valid within the frame of the query (keep a Handle to hold on longer).
struct RaycastHit {
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  glm::vec3 point{0.0F};
  glm::vec3 normal{0.0F};  // unit, pointing out of the shape
  float distance = 0.0F;   // from the ray's origin, in world units
};

class Physics {
 public:
  static constexpr uint32_t AllLayers = 0xFFFFFFFFU;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();

  // The nearest collider on the ray within max_distance whose object's layer is in
  // layer_mask (Layers::GetMask builds one from names). The direction need not be unit
  // length; a zero or non-finite direction, a NaN or negative distance find nothing. A
  // collider the ray starts inside is not hit.
  static std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                           float max_distance = Infinity, uint32_t layer_mask = AllLayers,
                                           QueryTriggers triggers = QueryTriggers::Collide);
  // Every collider on the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float max_distance = Infinity, uint32_t layer_mask = AllLayers,
                                            QueryTriggers triggers = QueryTriggers::Collide);
  // Brings every collider in line with its transform now (queries and fixed steps do it).
  static void SyncTransforms();
};

// Registers the collider components by type name, for prefabs ("BoxCollider",
// "SphereCollider", "CapsuleCollider"). Idempotent.
void RegisterPhysicsComponents();

}  // namespace eng
