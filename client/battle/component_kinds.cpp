// The one list of component kinds prefabs may name.
#include "client/battle/component_kinds.h"

#include "client/battle/anim_components.h"
#include "client/battle/effects/effect_components.h"
#include "client/battle/hits/trigger_notify_3d.h"
#include "client/battle/scene/scene_config.h"
#include "engine/assets/component_registry.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"

namespace game {

// Fills the component registry with the kinds prefabs can name: the engine's physics and render
// groups, two animation kinds, then the client's own groups, each registering its own list.
void RegisterComponentKinds() {
  eng::RegisterPhysicsComponents();
  eng::RegisterRenderComponents();
  // The Prefab subclass is registered, so clips load from properties.
  eng::ComponentRegistry::Register<PrefabAnimation>("Animation");
  eng::ComponentRegistry::Register<PrefabAnimator>("Animator");
  SceneConfig::Register();
  RegisterEffectComponents();
  RegisterHitComponents();
}

}  // namespace game
