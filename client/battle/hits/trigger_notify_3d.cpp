// The trigger notifier and the point marker component.
#include "client/battle/hits/trigger_notify_3d.h"

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "engine/assets/component_registry.h"
#include "engine/physics/collider.h"

namespace game {

// Turns a trigger contact into a message carrying both scene objects; the second is null when no
// collider is given, so receivers must check it.
void TriggerNotify3D::OnTriggerEnter(eng::Collider* other) {
  eng::GameObject* self = gameObject();
  eng::GameObject* other_go = other != nullptr ? other->gameObject() : nullptr;
  MsgCenter::N(TypeMsgIds::TRIGGER_ENTER_COLLIDER, MsgArgs(self, other_go));
}

void RegisterHitComponents() {
  // Each string has to match the name prefabs use for that component.
  eng::ComponentRegistry::Register<TriggerNotify3D>("TriggerNotify3D");
  eng::ComponentRegistry::Register<QuickFindScript>("QuickFindScript");
}

}  // namespace game
