// A timed fade of the camera image: a material of the shader "Custom/CameraFade" whose
// "_AMount" runs as a ping-pong over the set duration, drawn over the image of the camera on
// the same object while the component is enabled. OnComplete runs on every frame after the
// time is used up, so the owner removes the component there.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace eng {
class Camera;
class Material;
}  // namespace eng

namespace game {

class CameraFade : public eng::Component {
 public:
  static constexpr const char* kShader = "Custom/CameraFade";
  static constexpr const char* kAmount = "_AMount";

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Milliseconds; 0 leaves the running fade as it is.
  void SetDuration(int milliseconds);
  int Duration() const { return duration_; }
  const std::shared_ptr<eng::Material>& material() const { return material_; }
  float fade() const { return fade_; }
  float time() const { return time_; }

  std::function<void()> OnComplete;

 private:
  std::shared_ptr<eng::Material> material_;
  eng::Handle<eng::Camera> camera_;  // the camera whose image it is drawn over
  int duration_ = 0;
  float time_ = 0.0F;
  float increment_ = 0.0F;
  float fade_ = 0.0F;
};

}  // namespace game
