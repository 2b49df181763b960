// A hit tint on a character: "_ColorRange" of its skinned mesh's material goes to 0.7 for
// 100 ms of the scheduler's time, then back to 0. A new hit re-arms the same timer.
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace eng {
class SkinnedMeshRenderer;
}

namespace game {

class BeHitShaderHelper : public eng::Component {
 public:
  static constexpr const char* kColorRange = "_ColorRange";
  static constexpr int kHitMs = 100;

  void Start() override;
  void OnDestroy() override;

  void SetBeHit();
  void SetNormal();

 private:
  eng::Handle<eng::SkinnedMeshRenderer> skinned_;
  bool scheduled_ = false;
};

}  // namespace game
