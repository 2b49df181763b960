// Placing and searching scene objects: layers of a subtree, children by name, re-parenting,
// destroying children, random points around a centre, a joined move-and-turn toward another
// object.
#pragma once

#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/tween/sequence.h"

namespace eng {
class Camera;
}  // namespace eng

namespace game {

class SceneObjectExtends {
 public:
  // A sequence that joins, over duration, a move of target to end_target's world position and
  // a turn of target's local rotation to end_target's local rotation (both read now; snapping
  // rounds the positions). It targets target's transform and stops when target is destroyed.
  // Null when target or end_target is null.
  static eng::tween::SequencePtr DOMoveRotate(eng::Transform* target, eng::Transform* end_target,
                                              float duration, bool snapping = false);
  static eng::tween::SequencePtr DOMoveRotate(eng::Camera* target, eng::Transform* end_target, float duration,
                                              bool snapping = false);
  // Sets the layer of every descendant (not of parent itself), depth first.
  static void SetChildrenLayer(eng::Transform* parent, int layer);
  static void SetChildrenLayer(eng::GameObject* parent, int layer);
  // First descendant with the name: each child's subtree is searched before the next child.
  static eng::Transform* GetChildByName(eng::Transform* parent, std::string_view name);
  static eng::GameObject* GetChildByName(eng::GameObject* parent, std::string_view name);
  template <class T>
  static T* GetChildComponentByName(eng::Transform* parent, std::string_view name) {
    eng::Transform* child = GetChildByName(parent, name);
    return child != nullptr ? child->gameObject()->GetComponent<T>() : nullptr;
  }
  // Parents child under parent, or detaches it when parent is null.
  static void SetParent(eng::Transform* child, eng::Transform* parent, bool world_position_stays);
  // Moves go by (0, 0, 100) in its own space, behind the UI plane.
  static eng::GameObject* UnderUi(eng::GameObject* go);
  static eng::Transform* DestroyChildren(eng::Transform* parent);
  // A random point on the sphere of radius around org (angles from the engine's generator).
  static glm::vec3 GetAroundRandLocation(const glm::vec3& org, float radius);
};

}  // namespace game
