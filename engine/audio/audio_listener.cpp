// Audio listeners register with their world's audio system, which picks the active one each
// frame; the global volume lives in the current engine's system.
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"

namespace eng {

AudioListener::~AudioListener() {
  if (system_ != nullptr) { system_->Remove(this); }
}

float AudioListener::volume() { return AudioSystem::Current().listenerVolume(); }

void AudioListener::SetVolume(float volume) { AudioSystem::Current().SetListenerVolume(volume); }

void AudioListener::Awake() {
  if (system_ != nullptr || gameObject() == nullptr) { return; }
  AudioSystem* found = AudioSystem::Find(gameObject()->world());
  (found != nullptr ? *found : AudioSystem::Current()).Add(this);
}

void AudioListener::OnDestroy() {
  if (system_ != nullptr) { system_->Remove(this); }
}

}  // namespace eng
