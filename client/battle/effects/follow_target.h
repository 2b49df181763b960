// Keeps its object at a target's position plus offsetPos, every frame. A zero offset is taken,
// the first time it is needed, as the object's current distance from the target.
#pragma once

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace game {

class FollowTarget : public eng::Component {
 public:
  void Update() override;

  // Followed by handle: a target that is gone leaves the object where it is.
  void SetTarget(eng::GameObject* target);

  eng::Handle<eng::GameObject> targetTrans;
  glm::vec3 offsetPos{0.0F};
};

}  // namespace game
