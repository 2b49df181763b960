// Following a target at a fixed offset.
#include "client/battle/effects/follow_target.h"

#include "engine/core/game_object.h"

namespace game {

// Each update resolves the handle again and places this object relative to the target's current
// position.
void FollowTarget::SetTarget(eng::GameObject* target) { targetTrans = target; }

void FollowTarget::Update() {
  eng::GameObject* target = targetTrans.Get();
  if (target == nullptr) { return; }
  const glm::vec3 at = target->transform().position();
  // Exactly zero counts as not yet measured, so it is measured again while both objects coincide.
  if (offsetPos == glm::vec3(0.0F)) { offsetPos = transform().position() - at; }
  transform().SetPosition(at + offsetPos);
}

}  // namespace game
