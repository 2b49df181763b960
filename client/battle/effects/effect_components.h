// Registers the battle effect components under their type names, so prefabs can carry them.
#pragma once

namespace game {

// ShakeCamera, BeHitShaderHelper, FlashWhite, CameraFade, SetRenderQueue,
// ShadowCameraGenerator, AutoRotate, FollowTarget, and the floating-text root HudTextRoot.
// Idempotent.
void RegisterEffectComponents();

}  // namespace game
