// The headless audio device: no sound, but voices keep virtual time. Each voice advances by
// the unscaled frame time (times its pitch); a non-looping voice stops when its time reaches
// the clip's length, a looping one wraps. Every play, pause, resume, stop and natural end is
// recorded, so tests and headless runs can see what was played: the newest kMaxEvents of them
// (a headless run of thousands of battles would otherwise keep every sound it ever played).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/servers/audio_device.h"

namespace eng {

class VirtualAudioDevice : public AudioDevice {
 public:
  enum class EventKind { Play, Pause, Resume, Stop, End };
  struct Event {
    EventKind kind;
    VoiceId voice;
    std::string clip;  // the clip's name ("" without a clip)
    double at;         // device time in seconds
    float gain;        // the voice's gain at that moment
  };
  struct VoiceView {
    std::string clip;
    VoiceState state = VoiceState::Stopped;
    double time = 0.0;
    VoiceParams params;
  };

  // At this many recorded events the oldest half is dropped.
  static constexpr size_t kMaxEvents = 4096;

  VirtualAudioDevice() = default;

  std::string_view Name() const override { return "virtual"; }
  bool NeedsSamples() const override { return false; }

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

  // [SECTION] inspection
  // The newest recorded events (at most kMaxEvents), oldest first.
  const std::vector<Event>& events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  // Names of the clips started so far, in order (one entry per Play).
  std::vector<std::string> PlayedClips() const;
  // A copy of the voice's state; a default view for unknown ids.
  VoiceView Voice(VoiceId voice) const;
  size_t VoiceCount() const { return voices_.size(); }
  size_t PlayingCount() const;
  double now() const { return now_; }

 private:
  struct VoiceData {
    std::shared_ptr<const AudioClip> clip;
    VoiceState state = VoiceState::Stopped;
    double time = 0.0;
    VoiceParams params;
  };
  VoiceData* Find(VoiceId voice);
  const VoiceData* Find(VoiceId voice) const;
  void Record(EventKind kind, VoiceId voice, const VoiceData& data);

  std::unordered_map<uint32_t, VoiceData> voices_;
  std::vector<Event> events_;
  uint32_t next_id_ = 1;
  double now_ = 0.0;
};

}  // namespace eng
