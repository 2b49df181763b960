// Feeds a projector's shadow: on creation it adds, on the projector's object, a camera that
// draws only the shadow-caster layers into _renderTex (cleared to transparent white), and
// gives the projector's material that texture as "_ShadowTex".
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/projector.h"

namespace eng {
class Camera;
class RenderTexture;
}  // namespace eng

namespace game {

class ShadowCameraGenerator : public eng::Component {
 public:
  static constexpr std::string_view kShadowTex = eng::kProjectorTexture;  // what the projector casts
  static constexpr int kTextureSize = 512;                                // used when no texture was given

  void Awake() override;
  void ReadProperties(const eng::PropertyReader& props) override;

  eng::Camera* shadowCamera() const;

  uint32_t shadowCasterLayer = 0;  // layer bits the camera draws
  std::shared_ptr<eng::RenderTexture> _renderTex;

 private:
  eng::Handle<eng::Camera> camera_;
};

}  // namespace game
