// Prefab names of the battle effect components.
#include "client/battle/effects/effect_components.h"

#include "client/battle/effects/auto_rotate.h"
#include "client/battle/effects/be_hit_shader_helper.h"
#include "client/battle/effects/camera_fade.h"
#include "client/battle/effects/flash_white.h"
#include "client/battle/effects/follow_target.h"
#include "client/battle/effects/set_render_queue.h"
#include "client/battle/effects/shadow_camera_generator.h"
#include "client/battle/effects/shake_camera.h"
#include "engine/assets/component_registry.h"
#include "engine/hudtext/hud_text_root.h"

namespace game {

// Maps the prefab name of each battle effect component to its type in the component registry. It
// runs from RegisterComponentKinds and again from EffectManager::OnCreate, so repeating it has to
// stay harmless. The strings are the names prefab data uses, so renaming a class must leave its
// string alone, or prefabs that carry the old name no longer match.
void RegisterEffectComponents() {
  using eng::ComponentRegistry;
  ComponentRegistry::Register<ShakeCamera>("ShakeCamera");
  ComponentRegistry::Register<BeHitShaderHelper>("BeHitShaderHelper");
  ComponentRegistry::Register<FlashWhite>("FlashWhite");
  ComponentRegistry::Register<CameraFade>("CameraFade");
  ComponentRegistry::Register<SetRenderQueue>("SetRenderQueue");
  ComponentRegistry::Register<ShadowCameraGenerator>("ShadowCameraGenerator");
  ComponentRegistry::Register<AutoRotate>("AutoRotate");
  ComponentRegistry::Register<FollowTarget>("FollowTarget");
  // The floating-text root of the effect resource "HudText/HUDText".
  ComponentRegistry::Register<eng::hudtext::HudTextRoot>("HudTextRoot");
}

}  // namespace game
