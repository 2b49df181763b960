// The real audio output: one OpenAL device and context, one source per voice, one buffer per
// clip (shared by voices, freed once the clip is gone). Distance attenuation is off on the
// device side: voices get their final gain from the audio system and are placed relative to
// a listener at the origin only for panning.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/servers/audio_device.h"

namespace eng {

class OpenALAudioDevice : public AudioDevice {
 public:
  // Opens the named output (empty: the default one). Throws AudioError when no output or
  // context can be made, e.g. on a machine without a sound card and no null driver selected.
  explicit OpenALAudioDevice(const std::string& device_name = {});
  ~OpenALAudioDevice() override;

  std::string_view Name() const override { return "openal"; }
  bool NeedsSamples() const override { return true; }

  VoiceId CreateVoice() override;
  void DestroyVoice(VoiceId voice) override;
  void SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) override;
  void SetParams(VoiceId voice, const VoiceParams& params) override;
  void Play(VoiceId voice) override;
  void Pause(VoiceId voice) override;
  void Resume(VoiceId voice) override;
  void Stop(VoiceId voice) override;
  void Seek(VoiceId voice, double seconds) override;
  VoiceState State(VoiceId voice) const override;
  double Time(VoiceId voice) const override;
  void Update(double unscaled_dt) override;

  size_t BufferCount() const { return buffers_.size(); }

 private:
  struct Voice {
    uint32_t source = 0;
    std::shared_ptr<const AudioClip> clip;
  };
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    uint32_t buffer = 0;
  };
  Voice* Find(VoiceId voice);
  const Voice* Find(VoiceId voice) const;
  uint32_t BufferFor(const std::shared_ptr<const AudioClip>& clip);
  void FreeUnusedBuffers();

  void* device_ = nullptr;   // ALCdevice*, kept opaque so callers need no OpenAL headers
  void* context_ = nullptr;  // ALCcontext*
  std::unordered_map<uint32_t, Voice> voices_;
  std::unordered_map<const AudioClip*, Buffer> buffers_;
  uint32_t next_id_ = 1;
};

}  // namespace eng
