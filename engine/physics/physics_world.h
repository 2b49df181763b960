// The physics world of one engine: every enabled collider of an active object, placed in a
// broadphase for ray casts and trigger pairs. One per engine (an engine service), made when
// the first collider is enabled and destroyed with the engine after its objects. On each
// fixed step (before FixedUpdate) it syncs transforms, finds the trigger pairs that touch and
// raises OnTriggerEnter / OnTriggerExit on every component of both objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/physics.h"

namespace eng {

class Engine;
class Collider;
class GameObject;

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Engine& engine);
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  ~PhysicsWorld();

  // The world of the engine that owns obj (made on first use); null without an engine, or
  // when obj lives in a world that is not the current engine's.
  static PhysicsWorld* ForObject(const GameObject* obj);
  // The current engine's world if it was ever made; queries never make one.
  static PhysicsWorld* Existing();

  // Called by colliders on enable and disable. Leaving raises trigger exits for the pairs the
  // collider was in when notify is set.
  void Register(Collider* collider);
  void Unregister(Collider* collider, bool notify);

  void SyncTransforms();
  // One fixed step: sync, then trigger enter/exit events.
  void Step();

  // The hits nearest first into hits (cleared first; with nearest_only at most one). The
  // world's own scratch holds the candidates and the tree walk, so a query whose hits fit in
  // the caller's vector allocates nothing.
  void Raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance, uint32_t layer_mask,
               QueryTriggers triggers, bool nearest_only, std::vector<RaycastHit>& hits);

  size_t ColliderCount() const;
  // Trigger pairs touching as of the last step.
  size_t TriggerPairCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
