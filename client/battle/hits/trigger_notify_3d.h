// A component for trigger colliders: when another collider enters, it sends
// TRIGGER_ENTER_COLLIDER with its own scene object and the other one (GameObject*, valid
// during the call). Prefabs name it "TriggerNotify3D".
#pragma once

#include <string>

#include "engine/core/component.h"

namespace game {

class TriggerNotify3D : public eng::Component {
 public:
  std::string TypeName() const override { return "TriggerNotify3D"; }
  void OnTriggerEnter(eng::Collider* other) override;
};

// A component without behaviour that marks a point of a model (where a car's blast shows).
// Prefabs name it "QuickFindScript".
class QuickFindScript : public eng::Component {
 public:
  std::string TypeName() const override { return "QuickFindScript"; }
};

// Registers both kinds for prefabs. Idempotent.
void RegisterHitComponents();

}  // namespace game
