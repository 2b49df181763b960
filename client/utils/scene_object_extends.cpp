/*
 * Works on the transform hierarchy: it walks subtrees recursively to set layers or find names,
 * re-parents and destroys children, shifts objects, and builds a tween sequence that moves and
 * turns one transform toward another. The overloads for game objects and cameras unwrap their
 * transform and pass it to the transform overload, which does the work. Null objects are
 * tolerated: the call then does nothing or returns null. The class holds no state; random points
 * draw from the running engine's generator.
 */
#include "client/utils/scene_object_extends.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/tween/scene_tweens.h"

namespace game {

eng::tween::SequencePtr SceneObjectExtends::DOMoveRotate(eng::Transform* target, eng::Transform* end_target,
                                                         float duration, bool snapping) {
  if (target == nullptr || end_target == nullptr) { return nullptr; }
  auto seq = eng::tween::NewSequence();
  // Join runs the turn alongside the appended move, so the whole sequence lasts duration and not
  // twice that. The end values are read here, so later motion of end_target is not followed. The
  // alive check captures a handle and not the raw pointer, because the sequence can outlast the
  // object.
  seq->Append(eng::tween::DOMove(*target, end_target->position(), duration, snapping))
      .Join(eng::tween::DOLocalRotateQuaternion(*target, end_target->localRotation(), duration))
      .SetTarget(target)
      .SetAliveCheck(
          [handle = eng::Handle<eng::GameObject>(target->gameObject())] { return handle.IsAlive(); });
  return seq;
}

eng::tween::SequencePtr SceneObjectExtends::DOMoveRotate(eng::Camera* target, eng::Transform* end_target,
                                                         float duration, bool snapping) {
  return target != nullptr ? DOMoveRotate(&target->transform(), end_target, duration, snapping) : nullptr;
}

void SceneObjectExtends::SetChildrenLayer(eng::Transform* parent, int layer) {
  if (parent == nullptr) { return; }
  // The recursion ends at a transform without children, whose loop body does not run.
  for (eng::Transform* child : parent->children()) {
    child->gameObject()->SetLayer(layer);
    SetChildrenLayer(child, layer);
  }
}

void SceneObjectExtends::SetChildrenLayer(eng::GameObject* parent, int layer) {
  if (parent != nullptr) { SetChildrenLayer(&parent->transform(), layer); }
}

// Searches depth first and does not test parent itself. If the children are A and X, and A has its
// own child X, the one under A is returned. Null means that no descendant has the name.
eng::Transform* SceneObjectExtends::GetChildByName(eng::Transform* parent, std::string_view name) {
  if (parent == nullptr) { return nullptr; }
  for (eng::Transform* child : parent->children()) {
    if (child->gameObject()->name() == name) { return child; }
    if (eng::Transform* found = GetChildByName(child, name)) { return found; }
  }
  return nullptr;
}

eng::GameObject* SceneObjectExtends::GetChildByName(eng::GameObject* parent, std::string_view name) {
  if (parent == nullptr) { return nullptr; }
  eng::Transform* found = GetChildByName(&parent->transform(), name);
  return found != nullptr ? found->gameObject() : nullptr;
}

void SceneObjectExtends::SetParent(eng::Transform* child, eng::Transform* parent, bool world_position_stays) {
  // Only a null child is refused; a null parent is passed on, since that is how a child is
  // detached.
  if (child != nullptr) { child->SetParent(parent, world_position_stays); }
}

eng::GameObject* SceneObjectExtends::UnderUi(eng::GameObject* go) {
  if (go == nullptr) { return nullptr; }
  eng::Transform& t = go->transform();
  // The offset is turned from the object's own axes into world axes before it is added to the
  // world position. It adds up: a second call moves the object another 100 units.
  t.SetPosition(t.position() + t.TransformDirection({0.0F, 0.0F, 100.0F}));
  return go;
}

eng::Transform* SceneObjectExtends::DestroyChildren(eng::Transform* parent) {
  if (parent == nullptr) { return nullptr; }
  for (eng::Transform* child : parent->children()) { eng::GameObject::Destroy(child->gameObject()); }
  // Returns parent itself, which is not destroyed, so that calls can be chained.
  return parent;
}

glm::vec3 SceneObjectExtends::GetAroundRandLocation(const glm::vec3& org, float radius) {
  eng::Random& random = eng::Engine::Get().random();
  // Two draws are made, a before b; swapping them would change the points a seeded run produces.
  // 6.28 is just under a full turn in radians.
  const float a = random.Range(0.0F, 6.28F);
  const float b = random.Range(0.0F, 6.28F);
  // The sine and cosine vector has length 1, so the point lies radius away from org: a = 0 gives
  // org + (0, 0, radius).
  return org + radius * glm::vec3(std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a));
}

}  // namespace game
