// The ears of the scene: 3D sources are heard from this object's position and facing. The
// first active, enabled listener is used; with none active every source is silent (sources
// still advance). The global listener volume scales every source of the current engine.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace eng {

class AudioSystem;

class AudioListener : public Component {
 public:
  AudioListener() = default;
  ~AudioListener() override;

  std::string TypeName() const override { return "AudioListener"; }

  // The current engine's global volume, 0..1 (1 in every new engine).
  static float volume();
  static void SetVolume(float volume);  // clamped to 0..1

  void Awake() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  void Detach() { system_ = nullptr; }

  AudioSystem* system_ = nullptr;  // the world's audio system; it clears this when it goes
};

}  // namespace eng
