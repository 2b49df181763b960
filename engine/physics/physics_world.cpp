// The physics world over Bullet's collision module. Bullet keeps the broadphase (AABB trees,
// pair cache) and the narrowphase contacts of trigger pairs; ray answers come from the exact
// shape tests of world_shape.cpp on the broadphase's candidates. Bullet has no enter/exit
// events, so each step diffs the touching trigger pairs against the previous step's.
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <string>
#include <utility>

#include <btBulletCollisionCommon.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/physics/collider.h"

namespace eng {

namespace {

// Bullet shapes need some size; a flat or empty collider keeps this much.
constexpr float kMinHalfExtent = 1e-4F;
constexpr float kDefaultMargin = 0.04F;
// An unbounded ray is cut here for the broadphase; the exact tests use the asked distance.
constexpr float kMaxRayLength = 1e6F;
// Beyond this the broadphase loses precision (Bullet drops such objects itself).
constexpr float kMaxCoordinate = 1e7F;

btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Usable(const WorldShape& s) {
  const float size =
      std::max({s.half_extents.x, s.half_extents.y, s.half_extents.z, s.radius, s.half_segment});
  return Finite(s.center) && glm::all(glm::lessThan(glm::abs(s.center), glm::vec3(kMaxCoordinate))) &&
         std::isfinite(size) && size < kMaxCoordinate && std::isfinite(s.rotation.w) &&
         std::isfinite(s.rotation.x) && std::isfinite(s.rotation.y) && std::isfinite(s.rotation.z);
}

std::unique_ptr<btCollisionShape> MakeShape(const WorldShape& s) {
  switch (s.kind) {
    case ShapeKind::Box: {
      const glm::vec3 h = glm::max(s.half_extents, glm::vec3(kMinHalfExtent));
      auto box = std::make_unique<btBoxShape>(ToBt(h));
      // The margin lies inside the box; keep it within thin boxes.
      box->setMargin(std::min(kDefaultMargin, 0.5F * std::min({h.x, h.y, h.z})));
      return box;
    }
    case ShapeKind::Sphere:
      return std::make_unique<btSphereShape>(std::max(s.radius, kMinHalfExtent));
    case ShapeKind::Capsule: {
      const float r = std::max(s.radius, kMinHalfExtent);
      const float h = 2.0F * s.half_segment;
      if (s.axis == 0) { return std::make_unique<btCapsuleShapeX>(r, h); }
      if (s.axis == 2) { return std::make_unique<btCapsuleShapeZ>(r, h); }
      return std::make_unique<btCapsuleShape>(r, h);
    }
  }
  return nullptr;
}

int LayerGroup(int layer) {
  return layer >= 0 && layer < 32 ? static_cast<int>(1U << static_cast<unsigned>(layer)) : 0;
}

std::string Describe(const Collider* c) { return ColliderOwnerText(*c); }

}  // namespace

// [SECTION] bodies and pairs

struct Body {
  uint64_t id = 0;
  Collider* collider = nullptr;
  GameObject* object = nullptr;
  std::unique_ptr<btCollisionShape> shape;
  btCollisionObject bt;
  bool in_world = false;  // out while its placement is unusable (non-finite or huge)
  bool usable = true;     // cleared when that was reported, so it is logged once per spell
  bool synced = false;
  glm::mat4 matrix{1.0F};
  uint64_t version = 0;
  int layer = 0;
  bool trigger = false;
  WorldShape world_shape;
};

namespace {

Body* BodyOf(const btBroadphaseProxy* proxy) {
  const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  return obj != nullptr ? static_cast<Body*>(obj->getUserPointer()) : nullptr;
}

// Only pairs with a trigger, of two different objects, ever reach the narrowphase.
struct TriggerPairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const Body* b0 = BodyOf(p0);
    const Body* b1 = BodyOf(p1);
    if (b0 == nullptr || b1 == nullptr || b0->object == b1->object) { return false; }
    if (!b0->trigger && !b1->trigger) { return false; }
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
  }
};

using PairKey = std::pair<uint64_t, uint64_t>;  // lower body id first

struct PairInfo {
  Collider* a = nullptr;
  Collider* b = nullptr;
  // Which sides heard the enter: a pair ended by a handler while its enter was still being
  // delivered sends its exit only to the sides that heard the enter.
  bool told_a = false;
  bool told_b = false;
};

PairKey KeyOf(const Body& x, const Body& y) {
  return x.id < y.id ? PairKey{x.id, y.id} : PairKey{y.id, x.id};
}

// Every live component of obj hears the event once; one destroyed by an earlier handler is
// skipped, and a throwing handler is logged without stopping the others.
void Deliver(GameObject* obj, Collider* other, bool enter) {
  const std::vector<Component*> targets = obj->GetComponents<Component>();
  for (Component* c : targets) {
    const std::vector<Component*> now = obj->GetComponents<Component>();
    if (std::find(now.begin(), now.end(), c) == now.end()) { continue; }
    try {
      if (enter) {
        c->OnTriggerEnter(other);
      } else {
        c->OnTriggerExit(other);
      }
    } catch (...) {
      log::Exception(std::string(enter ? "OnTriggerEnter" : "OnTriggerExit") + " of " + c->TypeName() +
                     " on \"" + obj->name() + "\" threw: " + log::ExceptionText(std::current_exception()));
    }
  }
}

void DeliverExit(const PairInfo& pair) {
  if (pair.told_a) { Deliver(pair.a->gameObject(), pair.b, false); }
  if (pair.told_b) { Deliver(pair.b->gameObject(), pair.a, false); }
}

}  // namespace

struct PhysicsWorld::Impl {
  explicit Impl(Engine& e) : engine(&e), world(&dispatcher, &broadphase, &config) {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  }

  Engine* engine;
  Signal<>::Token step_token = 0;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  TriggerPairFilter filter;
  btCollisionWorld world;
  std::map<uint64_t, std::unique_ptr<Body>> bodies;  // by id: registration order
  std::map<PairKey, PairInfo> pairs;                 // trigger pairs touching
  uint64_t next_id = 0;
  // Kept between ray queries so they allocate only while these grow.
  struct RayCandidate {
    uint64_t id;
    RaycastHit hit;
  };
  std::vector<RayCandidate> ray_found;
  btAlignedObjectArray<const btDbvtNode*> ray_stack;

  void AddToWorld(Body& b) {
    world.addCollisionObject(&b.bt, LayerGroup(b.layer), -1);
    b.in_world = true;
  }
  void RemoveFromWorld(Body& b) {
    if (!b.in_world) { return; }
    world.removeCollisionObject(&b.bt);
    b.in_world = false;
  }

  // Brings one body in line with its collider and transform; cheap when nothing changed.
  void Refresh(Body& b) {
    const glm::mat4& m = b.object->transform().localToWorldMatrix();
    const Collider& c = *b.collider;
    const int layer = b.object->layer();
    if (b.synced && m == b.matrix && c.PropertyVersion() == b.version && layer == b.layer &&
        c.isTrigger() == b.trigger) {
      return;
    }
    const WorldShape shape = c.WorldShapeNow();
    const bool trigger_changed = b.synced && c.isTrigger() != b.trigger;
    const bool rebuild = !b.shape || !shape.SameDimensions(b.world_shape);
    b.matrix = m;
    b.version = c.PropertyVersion();
    b.layer = layer;
    b.trigger = c.isTrigger();
    b.world_shape = shape;
    b.synced = true;

    if (!Usable(shape)) {
      if (b.usable) {
        log::Error(Describe(b.collider) +
                   ": its placement is not finite (or too far out); it takes no part in "
                   "physics until it is");
      }
      b.usable = false;
      RemoveFromWorld(b);
      return;
    }
    b.usable = true;
    // A new trigger flag changes which pairs the filter lets through: re-enter the broadphase.
    if (trigger_changed) { RemoveFromWorld(b); }
    if (rebuild) {
      b.shape = MakeShape(shape);
      b.bt.setCollisionShape(b.shape.get());
      if (b.in_world) {
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b.bt.getBroadphaseHandle(), &dispatcher);
      }
    }
    b.bt.setCollisionFlags(b.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0);
    btTransform t;
    t.setOrigin(ToBt(shape.center));
    t.setRotation(btQuaternion(shape.rotation.x, shape.rotation.y, shape.rotation.z, shape.rotation.w));
    b.bt.setWorldTransform(t);
    if (!b.in_world) {
      AddToWorld(b);  // computes the AABB
    } else {
      b.bt.getBroadphaseHandle()->m_collisionFilterGroup = LayerGroup(layer);
      world.updateSingleAabb(&b.bt);
    }
  }

  void SyncAll() {
    for (auto& [id, body] : bodies) { Refresh(*body); }
  }

  // Ends every pair the body is in, one at a time, so a handler that ends other pairs meanwhile
  // (by disabling their colliders) sees each pair end exactly once.
  void EndPairsOf(uint64_t id, bool notify) {
    for (;;) {
      auto it = std::find_if(pairs.begin(), pairs.end(),
                             [id](const auto& p) { return p.first.first == id || p.first.second == id; });
      if (it == pairs.end()) { return; }
      const PairInfo info = it->second;
      pairs.erase(it);
      if (notify) { DeliverExit(info); }
    }
  }

  bool HasTriggers() const {
    return std::any_of(bodies.begin(), bodies.end(), [](const auto& b) { return b.second->trigger; });
  }

  void Step() {
    SyncAll();
    if (pairs.empty() && !HasTriggers()) { return; }
    world.computeOverlappingPairs();
    dispatcher.dispatchAllCollisionPairs(broadphase.getOverlappingPairCache(), world.getDispatchInfo(),
                                         &dispatcher);

    std::map<PairKey, PairInfo> touching;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      // Manifolds live while the boxes around the shapes overlap; only real contact counts.
      bool touch = false;
      for (int k = 0; k < m->getNumContacts() && !touch; ++k) {
        touch = m->getContactPoint(k).getDistance() <= 0.0F;
      }
      if (!touch) { continue; }
      const auto* b0 = static_cast<const Body*>(m->getBody0()->getUserPointer());
      const auto* b1 = static_cast<const Body*>(m->getBody1()->getUserPointer());
      if (b0 == nullptr || b1 == nullptr) { continue; }
      const PairKey key = KeyOf(*b0, *b1);
      touching[key] =
          b0->id < b1->id ? PairInfo{b0->collider, b1->collider} : PairInfo{b1->collider, b0->collider};
    }

    std::vector<PairKey> ended;
    for (const auto& [key, info] : pairs) {
      if (touching.find(key) == touching.end()) { ended.push_back(key); }
    }
    std::vector<PairKey> started;
    for (const auto& [key, info] : touching) {
      if (pairs.find(key) == pairs.end()) { started.push_back(key); }
    }
    // Handlers may enable, disable or move colliders: each event is checked again just
    // before it is delivered.
    for (const PairKey& key : ended) {
      auto it = pairs.find(key);
      if (it == pairs.end()) { continue; }
      const PairInfo info = it->second;
      pairs.erase(it);
      DeliverExit(info);
    }
    for (const PairKey& key : started) {
      if (pairs.find(key) != pairs.end()) { continue; }
      if (bodies.find(key.first) == bodies.end() || bodies.find(key.second) == bodies.end()) { continue; }
      pairs[key] = touching[key];
      DeliverEnter(key);
    }
  }

  // Each side is marked before its handlers run, so an exit raised from inside them reaches it.
  void DeliverEnter(const PairKey& key) {
    auto it = pairs.find(key);
    if (it == pairs.end()) { return; }
    it->second.told_a = true;
    const PairInfo first = it->second;
    Deliver(first.a->gameObject(), first.b, true);
    it = pairs.find(key);  // handlers may have ended this pair or changed others
    if (it == pairs.end()) { return; }
    it->second.told_b = true;
    const PairInfo second = it->second;
    Deliver(second.b->gameObject(), second.a, true);
  }
};

// [SECTION] world

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
  impl_->step_token = engine.onPreFixedStep.Connect([this] { Step(); });
}

PhysicsWorld::~PhysicsWorld() {
  impl_->engine->onPreFixedStep.Disconnect(impl_->step_token);
  for (auto& [id, body] : impl_->bodies) {
    impl_->RemoveFromWorld(*body);
    body->collider->world_ = nullptr;
    body->collider->body_id_ = 0;
  }
  impl_->bodies.clear();
}

PhysicsWorld* PhysicsWorld::ForObject(const GameObject* obj) {
  Engine* engine = Engine::Current();
  if (engine == nullptr || obj == nullptr) { return nullptr; }
  if (obj->world() != &engine->world()) {
    log::Error("Physics: \"" + obj->name() +
               "\" is not in the current engine's world; its colliders are left out");
    return nullptr;
  }
  return &engine->Service<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Existing() {
  Engine* engine = Engine::Current();
  return engine != nullptr ? engine->FindService<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::Register(Collider* collider) {
  if (collider == nullptr || collider->gameObject() == nullptr || collider->world_ == this) { return; }
  if (collider->world_ != nullptr) { collider->world_->Unregister(collider, true); }
  auto body = std::make_unique<Body>();
  body->id = ++impl_->next_id;
  body->collider = collider;
  body->object = collider->gameObject();
  body->bt.setUserPointer(body.get());
  body->bt.setActivationState(DISABLE_DEACTIVATION);
  Body& b = *body;
  impl_->bodies.emplace(b.id, std::move(body));
  collider->world_ = this;
  collider->body_id_ = b.id;
  impl_->Refresh(b);
}

void PhysicsWorld::Unregister(Collider* collider, bool notify) {
  if (collider == nullptr || collider->world_ != this) { return; }
  const uint64_t id = collider->body_id_;
  collider->world_ = nullptr;
  collider->body_id_ = 0;
  auto it = impl_->bodies.find(id);
  if (it == impl_->bodies.end()) { return; }
  std::unique_ptr<Body> body = std::move(it->second);
  impl_->bodies.erase(it);
  impl_->RemoveFromWorld(*body);
  impl_->EndPairsOf(id, notify);
}

void PhysicsWorld::SyncTransforms() { impl_->SyncAll(); }

void PhysicsWorld::Step() { impl_->Step(); }

void PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float max_distance,
                           uint32_t layer_mask, QueryTriggers triggers, bool nearest_only,
                           std::vector<RaycastHit>& hits) {
  hits.clear();
  if (!Finite(origin) || !Finite(direction) || std::isnan(max_distance) || max_distance < 0.0F) { return; }
  const float len = glm::length(direction);
  if (!(len > 0.0F) || !std::isfinite(len)) { return; }
  const glm::vec3 dir = direction / len;
  impl_->SyncAll();

  using Candidate = Impl::RayCandidate;
  struct Collector : btBroadphaseRayCallback {
    explicit Collector(std::vector<Candidate>& out) : found(out) {}
    glm::vec3 origin{0.0F};
    glm::vec3 dir{0.0F};
    float max_distance = 0.0F;
    uint32_t mask = 0;
    bool skip_triggers = false;
    std::vector<Candidate>& found;
    bool process(const btBroadphaseProxy* proxy) override {
      const Body* b = BodyOf(proxy);
      if (b == nullptr || !b->in_world) { return true; }
      if ((static_cast<uint32_t>(LayerGroup(b->layer)) & mask) == 0) { return true; }
      if (skip_triggers && b->trigger) { return true; }
      if (auto hit = IntersectRay(b->world_shape, origin, dir, max_distance)) {
        found.push_back({b->id, RaycastHit{b->collider, b->object, origin + dir * hit->distance, hit->normal,
                                           hit->distance}});
      }
      return true;
    }
  };
  // The broadphase's own ray walk builds a fresh node stack per call; this one walks both of
  // its trees (moving and static proxies) the same way over the world's kept stack.
  struct Leaves : btDbvt::ICollide {
    explicit Leaves(btBroadphaseRayCallback& cb) : callback(cb) {}
    btBroadphaseRayCallback& callback;
    void Process(const btDbvtNode* leaf) override {
      callback.process(static_cast<btBroadphaseProxy*>(leaf->data));
    }
  };
  impl_->ray_found.clear();
  Collector collector(impl_->ray_found);
  collector.origin = origin;
  collector.dir = dir;
  collector.max_distance = max_distance;
  collector.mask = layer_mask;
  collector.skip_triggers = triggers == QueryTriggers::Ignore;

  const btVector3 from = ToBt(origin);
  // A little past the end, so a shape whose box starts exactly at max_distance is proposed.
  const float reach = std::min(max_distance, kMaxRayLength);
  const btVector3 to = ToBt(origin + dir * (reach + 0.01F + reach * 1e-6F));
  for (int i = 0; i < 3; ++i) {
    collector.m_rayDirectionInverse[i] = dir[i] == 0.0F ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[i];
    collector.m_signs[i] = collector.m_rayDirectionInverse[i] < 0.0F ? 1U : 0U;
  }
  collector.m_lambda_max = ToBt(dir).dot(to - from);
  Leaves leaves(collector);
  const btVector3 no_extent(0.0F, 0.0F, 0.0F);  // a ray, not a swept box
  for (btDbvt& set : impl_->broadphase.m_sets) {
    set.rayTestInternal(set.m_root, from, to, collector.m_rayDirectionInverse, collector.m_signs,
                        collector.m_lambda_max, no_extent, no_extent, impl_->ray_stack, leaves);
  }

  std::vector<Candidate>& found = impl_->ray_found;
  std::sort(found.begin(), found.end(), [](const Candidate& x, const Candidate& y) {
    return x.hit.distance != y.hit.distance ? x.hit.distance < y.hit.distance : x.id < y.id;
  });
  for (const Candidate& c : found) {
    hits.push_back(c.hit);
    if (nearest_only) { break; }
  }
}

size_t PhysicsWorld::ColliderCount() const { return impl_->bodies.size(); }

size_t PhysicsWorld::TriggerPairCount() const { return impl_->pairs.size(); }

}  // namespace eng
