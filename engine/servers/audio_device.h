// The audio device the engine drives: voices (typed ids) that play one clip each, with the
// gain, pitch, loop and listener-relative placement the audio system computed this frame.
// Devices do no distance attenuation of their own (the system already folded it into the
// gain). Implementations live in engine/drivers; only app/ and tests pick one.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <glm/glm.hpp>

namespace eng {

class AudioClip;

struct VoiceId {
  uint32_t value = 0;  // 0 never names a voice

  bool IsNull() const { return value == 0; }
  friend bool operator==(VoiceId a, VoiceId b) { return a.value == b.value; }
};

enum class VoiceState { Stopped, Playing, Paused };

struct VoiceParams {
  float gain = 1.0F;   // final linear gain, 0..1
  float pitch = 1.0F;  // playback rate, > 0
  bool loop = false;
  // 0 plays centred (2D); 1 places the voice at position; values between move it part way.
  float pan_blend = 0.0F;
  // The source relative to the listener, in the listener's space (+x right, +y up, +z ahead).
  glm::vec3 position{0.0F};
};

class AudioDevice {
 public:
  AudioDevice() = default;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;
  virtual ~AudioDevice() = default;

  virtual std::string_view Name() const = 0;
  // True when clips must carry decoded samples; a false device only needs their length.
  virtual bool NeedsSamples() const = 0;

  // A null id when the device has no voice left. Unknown ids are ignored by every call.
  virtual VoiceId CreateVoice() = 0;
  virtual void DestroyVoice(VoiceId voice) = 0;
  // Stops the voice; the device keeps the clip alive while the voice holds it.
  virtual void SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) = 0;
  virtual void SetParams(VoiceId voice, const VoiceParams& params) = 0;
  virtual void Play(VoiceId voice) = 0;  // from the start; without a clip it stays stopped
  virtual void Pause(VoiceId voice) = 0;
  virtual void Resume(VoiceId voice) = 0;  // a paused voice goes on where it was
  virtual void Stop(VoiceId voice) = 0;    // and rewinds
  virtual void Seek(VoiceId voice, double seconds) = 0;
  virtual VoiceState State(VoiceId voice) const = 0;
  virtual double Time(VoiceId voice) const = 0;  // seconds into the clip

  // Once per frame, after the voices got their parameters: unscaled seconds since the last call.
  virtual void Update(double unscaled_dt) = 0;
};

}  // namespace eng
