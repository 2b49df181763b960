// Audio sources: settings, playback calls forwarded to the device voice, and the distance
// roll-off the system applies to 3D sources.
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"

namespace eng {

namespace {

// std::clamp would let NaN through, so NaN becomes the lower bound: volume 0, pitch 0.01.
float Clamped(float value, float lo, float hi) { return std::isnan(value) ? lo : std::clamp(value, lo, hi); }

std::string Where(const AudioSource& source) {
  return source.gameObject() != nullptr ? "'" + source.gameObject()->name() + "'" : "(detached)";
}

}  // namespace

float DistanceAttenuation(AudioRolloffMode mode, float min_distance, float max_distance, float distance) {
  if (!(distance > min_distance)) {
    return 1.0F;  // NaN distance counts as close
  }
  if (mode == AudioRolloffMode::Linear) {
    // With max at or below min there is no slope to divide by, so everything beyond min is silent.
    // With min 1 and max 500, a distance of 250.5 gives 249.5 / 499 = 0.5.
    if (!(max_distance > min_distance) || distance >= max_distance) { return 0.0F; }
    return (max_distance - distance) / (max_distance - min_distance);
  }
  // Past max the gain holds its last value instead of reaching silence: with min 1 and max 500,
  // distance 4 gives 0.25 and distance 1000 gives 1 / 500 = 0.002. The inner max keeps a max below
  // min from lifting the gain above 1.
  return min_distance / std::min(distance, std::max(max_distance, min_distance));
}

// The voice goes first, because Device() reaches the device through system_, which Remove clears.
// After OnDestroy both steps find nothing left to do.
AudioSource::~AudioSource() {
  ReleaseVoice();
  if (system_ != nullptr) { system_->Remove(this); }
}

// [SECTION] settings

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
  // Without a voice the clip is only stored; Play hands it to the device when it creates the
  // voice.
  clip_ = std::move(clip);
  if (AudioDevice* device = Device(); device != nullptr && !voice_.IsNull()) {
    device->SetClip(voice_, clip_);
  }
  state_ = VoiceState::Stopped;
}

void AudioSource::SetVolume(float volume) { volume_ = Clamped(volume, 0.0F, 1.0F); }
void AudioSource::SetPitch(float pitch) { pitch_ = Clamped(pitch, 0.01F, 3.0F); }
void AudioSource::SetSpatialBlend(float blend) { spatial_blend_ = Clamped(blend, 0.0F, 1.0F); }
void AudioSource::SetMinDistance(float distance) {
  min_distance_ = std::isnan(distance) ? 0.0F : std::max(0.0F, distance);
}
void AudioSource::SetMaxDistance(float distance) {
  max_distance_ = std::isnan(distance) ? 0.0F : std::max(0.0F, distance);
}

// [SECTION] playback

AudioSystem* AudioSource::System() {
  // Registers late when Awake has not done so. Add sets system_, so the result is null only for a
  // source with no game object.
  if (system_ == nullptr && gameObject() != nullptr) {
    AudioSystem* found = AudioSystem::Find(gameObject()->world());
    (found != nullptr ? *found : AudioSystem::Current()).Add(this);
  }
  return system_;
}

// Does not register the source, so Play calls System() before this.
AudioDevice* AudioSource::Device() { return system_ != nullptr ? system_->device() : nullptr; }

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    log::Warning("AudioSource.Play on " + Where(*this) + ": the source is not active and enabled");
    return;
  }
  if (clip_ == nullptr) {
    log::Warning("AudioSource.Play on " + Where(*this) + ": no clip");
    return;
  }
  AudioSystem* system = System();
  AudioDevice* device = Device();
  if (device == nullptr) {
    if (system != nullptr) { system->WarnNoDevice(); }
    return;
  }
  // The voice is kept between plays. If the device has none left, voice_ stays null and the next
  // Play asks again.
  if (voice_.IsNull()) {
    voice_ = device->CreateVoice();
    if (voice_.IsNull()) {
      log::Warning("AudioSource.Play on " + Where(*this) + ": the audio device has no voice left");
      return;
    }
    device->SetClip(voice_, clip_);
  }
  // Parameters first, so the first samples already have this frame's gain.
  const VoiceParams params = system->ParamsFor(*this);
  output_gain_ = params.gain;
  device->SetParams(voice_, params);
  device->Play(voice_);
  // Read back from the device, not assumed to be Playing, so isPlaying() is right before the next
  // system update.
  state_ = device->State(voice_);
}

// Keeps the voice for the next Play; the state becomes Stopped even with no device.
void AudioSource::Stop() {
  if (AudioDevice* device = Device(); device != nullptr && !voice_.IsNull()) { device->Stop(voice_); }
  state_ = VoiceState::Stopped;
}

void AudioSource::Pause() {
  AudioDevice* device = Device();
  // state_ may be as old as the last system update; a source that is not Playing by it is left
  // alone.
  if (device == nullptr || voice_.IsNull() || state_ != VoiceState::Playing) { return; }
  device->Pause(voice_);
  state_ = device->State(voice_);
}

void AudioSource::UnPause() {
  AudioDevice* device = Device();
  if (device == nullptr || voice_.IsNull() || state_ != VoiceState::Paused) { return; }
  device->Resume(voice_);
  state_ = device->State(voice_);
}

double AudioSource::time() const {
  const AudioDevice* device = system_ != nullptr ? system_->device() : nullptr;
  return device != nullptr && !voice_.IsNull() ? device->Time(voice_) : 0.0;
}

void AudioSource::SetTime(double seconds) {
  AudioDevice* device = Device();
  if (device == nullptr || voice_.IsNull() || clip_ == nullptr) { return; }
  // NaN seeks to the start, and std::clamp handles the rest: on a 3 s clip, 5 becomes 3 and -1
  // becomes 0.
  device->Seek(voice_, std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, clip_->length()));
}

// [SECTION] lifecycle

void AudioSource::Awake() { System(); }

void AudioSource::OnEnable() {
  if (play_on_awake_ && clip_ != nullptr) { Play(); }
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  ReleaseVoice();
  if (system_ != nullptr) { system_->Remove(this); }
}

// Leaves system_ set, so the source stays registered and can make a new voice on the next Play.
// AudioSystem relies on this when it changes devices.
void AudioSource::ReleaseVoice() {
  if (AudioDevice* device = Device(); device != nullptr && !voice_.IsNull()) { device->DestroyVoice(voice_); }
  voice_ = {};
  state_ = VoiceState::Stopped;
  output_gain_ = 0.0F;
}

// Only forgets the voice without destroying it: the system's destructor has already released the
// voices through DropVoices.
void AudioSource::Detach() {
  voice_ = {};
  state_ = VoiceState::Stopped;
  system_ = nullptr;
}

}  // namespace eng
