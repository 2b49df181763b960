// A sound source on a scene object: one clip, played 2D or 3D (spatial blend), with loop,
// volume, mute, pitch and distance roll-off. It owns one device voice, made on the first
// Play and released with the component; the audio system feeds it its gain and placement
// every frame and reads back whether it still plays.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/servers/audio_device.h"

namespace eng {

class AudioClip;
class AudioSystem;

enum class AudioRolloffMode {
  Logarithmic,  // min / distance, from min distance out to max distance
  Linear,       // full at min distance, falling in a straight line to silence at max distance
};

// Gain factor of a 3D source at this distance from the listener (1 at or inside min).
float DistanceAttenuation(AudioRolloffMode mode, float min_distance, float max_distance, float distance);

class AudioSource : public Component {
 public:
  AudioSource() = default;
  ~AudioSource() override;

  std::string TypeName() const override { return "AudioSource"; }

  // [SECTION] settings
  const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
  void SetClip(std::shared_ptr<const AudioClip> clip);  // stops the source
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  float volume() const { return volume_; }
  void SetVolume(float volume);  // clamped to 0..1
  bool mute() const { return mute_; }
  void SetMute(bool mute) { mute_ = mute; }
  float pitch() const { return pitch_; }
  void SetPitch(float pitch);  // clamped to 0.01..3 (a device cannot play backwards or stand still)
  // 0 = 2D (no placement, no attenuation), 1 = fully 3D.
  float spatialBlend() const { return spatial_blend_; }
  void SetSpatialBlend(float blend);  // clamped to 0..1
  AudioRolloffMode rolloffMode() const { return rolloff_; }
  void SetRolloffMode(AudioRolloffMode mode) { rolloff_ = mode; }
  float minDistance() const { return min_distance_; }
  void SetMinDistance(float distance);  // negative values are taken as 0
  float maxDistance() const { return max_distance_; }
  void SetMaxDistance(float distance);  // negative values are taken as 0
  // Plays the clip when the source becomes enabled and active.
  bool playOnAwake() const { return play_on_awake_; }
  void SetPlayOnAwake(bool play) { play_on_awake_ = play; }

  // [SECTION] playback
  // Starts the clip from the beginning (again, when it plays already). Needs a clip and an
  // active, enabled source; otherwise a warning and nothing plays.
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  bool isPlaying() const { return state_ == VoiceState::Playing; }
  bool isPaused() const { return state_ == VoiceState::Paused; }
  double time() const;           // seconds into the clip
  void SetTime(double seconds);  // clamped to the clip

  // The gain the device got last frame (volume x listener volume x attenuation, 0 when muted).
  float outputGain() const { return output_gain_; }
  VoiceId voice() const { return voice_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  AudioSystem* System();  // registers with the world's audio system when not yet
  AudioDevice* Device();  // null when there is no device
  void ReleaseVoice();
  void Detach();  // the system goes away: forget it and the voice

  std::shared_ptr<const AudioClip> clip_;
  bool loop_ = false;
  float volume_ = 1.0F;
  bool mute_ = false;
  float pitch_ = 1.0F;
  float spatial_blend_ = 0.0F;
  AudioRolloffMode rolloff_ = AudioRolloffMode::Logarithmic;
  float min_distance_ = 1.0F;
  float max_distance_ = 500.0F;
  bool play_on_awake_ = true;

  AudioSystem* system_ = nullptr;  // the world's audio system; it clears this when it goes
  VoiceId voice_{};
  VoiceState state_ = VoiceState::Stopped;  // as of the last frame, or the last call
  float output_gain_ = 0.0F;
};

}  // namespace eng
