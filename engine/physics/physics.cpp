// The static physics queries: they answer from the current engine's physics world, and find
// nothing when no collider was ever enabled there (a query never makes a world).
#include "engine/physics/physics.h"

#include "engine/assets/component_registry.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/sphere_collider.h"

namespace eng {

std::optional<RaycastHit> Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                           float max_distance, uint32_t layer_mask, QueryTriggers triggers) {
  PhysicsWorld* world = PhysicsWorld::Existing();
  if (world == nullptr) { return std::nullopt; }
  // Kept for this thread's next query, so a nearest hit allocates nothing.
  thread_local std::vector<RaycastHit> hits;
  world->Raycast(origin, direction, max_distance, layer_mask, triggers, true, hits);
  if (hits.empty()) { return std::nullopt; }
  return hits.front();
}

std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float max_distance, uint32_t layer_mask, QueryTriggers triggers) {
  PhysicsWorld* world = PhysicsWorld::Existing();
  if (world == nullptr) { return {}; }
  std::vector<RaycastHit> hits;
  world->Raycast(origin, direction, max_distance, layer_mask, triggers, false, hits);
  return hits;
}

void Physics::SyncTransforms() {
  if (PhysicsWorld* world = PhysicsWorld::Existing()) { world->SyncTransforms(); }
}

void RegisterPhysicsComponents() {
  ComponentRegistry::Register<BoxCollider>("BoxCollider");
  ComponentRegistry::Register<SphereCollider>("SphereCollider");
  ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider");
}

}  // namespace eng
