// The camera shake: viewport jumps on a fixed rate for a fixed time.
#include "client/battle/effects/shake_camera.h"

#include "engine/core/engine.h"
#include "engine/render/camera.h"

namespace game {

namespace {
// Frame lengths are floats: 9 frames of 1/60 s must end a 0.15 s shake, not leave 1e-8 of it.
constexpr float kTimeEpsilon = 1e-5F;
}  // namespace

void ShakeCamera::Awake() { mainCamera_ = eng::Camera::main(); }

eng::Camera* ShakeCamera::mainCamera() const { return mainCamera_.Get(); }

void ShakeCamera::SetMainCamera(eng::Camera* camera) { mainCamera_ = camera; }

void ShakeCamera::Start() { Restore(); }

void ShakeCamera::Restore() {
  fps = shakeFps;
  shakeTime = setShakeTime;
  frameTime = 0.03F;
  shakeDelta = 0.005F;
}

void ShakeCamera::Apply() {
  if (eng::Camera* camera = mainCamera_.Get()) { camera->SetRect(changeRect_); }
}

void ShakeCamera::StopShake() {
  changeRect_.x = 0.0F;
  changeRect_.y = 0.0F;
  Apply();
  isshakeCamera = false;
  Restore();
}

void ShakeCamera::OnDisable() {
  if (changeRect_.x != 0.0F || changeRect_.y != 0.0F || isshakeCamera) { StopShake(); }
}

void ShakeCamera::OnDestroy() { OnDisable(); }

void ShakeCamera::Update() {
  if (!isshakeCamera || shakeTime <= 0.0F) { return; }
  const float dt = eng::Engine::Get().time().deltaTime;
  shakeTime -= dt;
  if (shakeTime <= kTimeEpsilon) {
    StopShake();
    return;
  }
  frameTime += dt;
  if (frameTime > 1.0F / fps) {
    frameTime = 0.0F;
    eng::Random& random = eng::Engine::Get().random();
    changeRect_.x = shakeDelta * (shakeLevel * random.Value() - 1.0F);
    changeRect_.y = shakeDelta * (shakeLevel * random.Value() - 1.0F);
    Apply();
  }
}

}  // namespace game
