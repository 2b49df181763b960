// Spins its object every frame by speed degrees about dir, in the object's own space.
#pragma once

#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace game {

class AutoRotate : public eng::Component {
 public:
  void Update() override;
  void ReadProperties(const eng::PropertyReader& props) override;

  float speed = 1.0F;               // degrees per frame
  glm::vec3 dir{0.0F, 0.0F, 1.0F};  // a zero axis turns nothing
};

}  // namespace game
