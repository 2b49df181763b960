// Per-frame spin about a local axis.
#include "client/battle/effects/auto_rotate.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/property_reader.h"
#include "engine/core/transform.h"

namespace game {

// Turns the object by a fixed step on each Update, whatever the frame time.
void AutoRotate::Update() {
  const float length = glm::length(dir);
  if (length <= 0.0F) { return; }
  eng::Transform& t = transform();
  // Multiplying on the right turns about the local axis; dividing by length gives angleAxis its
  // unit vector.
  t.SetLocalRotation(t.localRotation() * glm::angleAxis(glm::radians(speed), dir / length));
}

void AutoRotate::ReadProperties(const eng::PropertyReader& props) {
  speed = props.GetFloat("speed", speed);
  dir = props.GetVec3("dir", dir);
}

}  // namespace game
