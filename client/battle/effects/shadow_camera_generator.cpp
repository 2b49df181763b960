// The shadow camera beside a projector.
#include "client/battle/effects/shadow_camera_generator.h"

#include "client/diagnostics/log_w.h"
#include "engine/assets/property_reader.h"
#include "engine/core/game_object.h"
#include "engine/core/tags_layers.h"
#include "engine/render/camera.h"
#include "engine/render/projector.h"
#include "engine/render/render_components.h"

namespace game {

// Awake makes a camera on the projector's own object, copies the projection settings to it, and
// gives camera and projector material the same texture, so what the camera draws is what the
// projector casts. The layer mask is copied once, so ReadProperties has to run before Awake to
// have an effect. Without a projector no camera is made and shadowCamera() returns null.
eng::Camera* ShadowCameraGenerator::shadowCamera() const { return camera_.Get(); }

void ShadowCameraGenerator::ReadProperties(const eng::PropertyReader& props) {
  // A mask number or a list of layer names.
  shadowCasterLayer = eng::ReadLayerMask(props, "shadowCasterLayer", shadowCasterLayer);
}

void ShadowCameraGenerator::Awake() {
  eng::Projector* projector = gameObject()->GetComponent<eng::Projector>();
  if (projector == nullptr) {
    LogW::Warning("ShadowCameraGenerator on {0}: no projector on the object, no shadow camera made",
                  gameObject()->name());
    return;
  }
  // A texture assigned beforehand is kept, whatever its size.
  if (!_renderTex) {
    _renderTex = std::make_shared<eng::RenderTexture>(kTextureSize, kTextureSize, "ShadowTex");
  }
  eng::Camera* camera = gameObject()->AddComponent<eng::Camera>();
  camera->SetCullingMask(shadowCasterLayer);
  camera->SetOrthographic(projector->orthographic());
  // A size of zero or less leaves the camera at its own default.
  if (projector->orthographicSize() > 0.0F) { camera->SetOrthographicSize(projector->orthographicSize()); }
  camera->SetClearFlags(eng::CameraClearFlags::SolidColor);
  camera->SetBackgroundColor({1.0F, 1.0F, 1.0F, 0.0F});
  camera->SetTargetTexture(_renderTex);
  camera->SetAllowHDR(false);
  camera->SetAllowMSAA(false);
  camera->SetFarClipPlane(100.0F);
  camera_ = camera;
  if (const auto& material = projector->material()) {
    material->SetTexture(kShadowTex, _renderTex);
  } else {
    LogW::Warning("ShadowCameraGenerator on {0}: the projector has no material for {1}", gameObject()->name(),
                  kShadowTex);
  }
}

}  // namespace game
