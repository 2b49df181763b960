// The camera fade's clock and its material value.
#include "client/battle/effects/camera_fade.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"

namespace game {

namespace {
// t folded into [0, length]: up, down, up, ...
float PingPong(float t, float length) {
  const float period = 2.0F * length;
  // fmod keeps the sign of t, so a negative remainder is moved up by one period. For t = -0.5 and
  // length 1, r becomes 1.5 and the result is 0.5.
  float r = std::fmod(t, period);
  if (r < 0.0F) { r += period; }
  return length - std::fabs(r - length);
}
}  // namespace

void CameraFade::Awake() {
  material_ = std::make_shared<eng::Material>(kShader, "CameraFade");
  camera_ = gameObject()->GetComponent<eng::Camera>();
}

void CameraFade::OnEnable() {
  if (eng::Camera* camera = camera_.Get()) { camera->AddImageEffect(material_); }
}

void CameraFade::OnDisable() {
  if (eng::Camera* camera = camera_.Get()) { camera->RemoveImageEffect(material_.get()); }
}

void CameraFade::SetDuration(int milliseconds) {
  duration_ = milliseconds;
  if (milliseconds == 0) { return; }
  time_ = static_cast<float>(milliseconds) / 1000.0F;
  // Moves fade_ by -2 over the whole duration, one full ping-pong. For 500 ms the rate is -4 per
  // second.
  increment_ = -2.0F / time_;
}

// SetDuration must come before the first Update, because time_ starts at 0 and a spent clock calls
// OnComplete.
void CameraFade::Update() {
  if (time_ > 0.0F) {
    const float dt = eng::Engine::Get().time().deltaTime;
    time_ -= dt;
    fade_ += dt * increment_;
    if (material_) { material_->SetFloat(kAmount, -PingPong(fade_, 1.0F)); }
    return;
  }
  if (OnComplete) { OnComplete(); }
}

}  // namespace game
