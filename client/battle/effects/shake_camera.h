// A short shake of the main camera: while shaking, the viewport origin jumps about shakeFps times
// a second by up to a few hundredths of the screen, for setShakeTime seconds; then it goes back
// to (0, 0). Asking again during a shake does not lengthen it. Lives on the player's model.
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/rect.h"

namespace eng {
class Camera;
}

namespace game {

class ShakeCamera : public eng::Component {
 public:
  void Awake() override;
  void Start() override;
  void Update() override;
  // A shake cut short (the model goes back to its pool at the battle's end, or is destroyed)
  // puts the viewport back, so no shifted picture reaches the result panel or the next battle.
  void OnDisable() override;
  void OnDestroy() override;

  void Shake() { isshakeCamera = true; }
  eng::Camera* mainCamera() const;
  // Shakes another camera (the main camera is found on creation).
  void SetMainCamera(eng::Camera* camera);
  const eng::Rect& changeRect() const { return changeRect_; }

  bool isshakeCamera = false;
  float shakeLevel = 5.0F;
  float setShakeTime = 0.15F;  // seconds
  float shakeFps = 45.0F;
  float fps = 45.0F;
  float shakeTime = 0.15F;
  float frameTime = 0.03F;
  float shakeDelta = 0.005F;

 private:
  void Restore();
  void Apply();
  void StopShake();

  eng::Handle<eng::Camera> mainCamera_;
  eng::Rect changeRect_{0.0F, 0.0F, 1.0F, 1.0F};
};

}  // namespace game
