// The virtual-time audio device: see virtual_audio_device.h. Only clip lengths matter here,
// so clips loaded without samples play exactly like decoded ones.
#include "engine/drivers/null/virtual_audio_device.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"

namespace eng {

namespace {
// Frame times are sums of float-rounded steps; a voice this close to its end has ended.
constexpr double kEndEpsilon = 1e-9;
}  // namespace

// Ids count up from 1, so the counter reads 0 only after it has wrapped past the largest 32-bit
// value; from then on each call returns a default id.
VoiceId VirtualAudioDevice::CreateVoice() {
  if (next_id_ == 0) {
    return {};  // every id was handed out once; never reuse one
  }
  const VoiceId id{next_id_++};
  voices_.emplace(id.value, VoiceData{});
  return id;
}

// Forgets the voice without recording a Stop, even if it was playing; an unknown id is ignored.
void VirtualAudioDevice::DestroyVoice(VoiceId voice) { voices_.erase(voice.value); }

// Null for an unknown id, which the callers turn into a no-op or a default. The pointer stays good
// while other voices are added, until this voice is erased.
VirtualAudioDevice::VoiceData* VirtualAudioDevice::Find(VoiceId voice) {
  auto it = voices_.find(voice.value);
  return it != voices_.end() ? &it->second : nullptr;
}

const VirtualAudioDevice::VoiceData* VirtualAudioDevice::Find(VoiceId voice) const {
  auto it = voices_.find(voice.value);
  return it != voices_.end() ? &it->second : nullptr;
}

// At 4096 events the oldest 2048 go before the new one is added, leaving 2049.
void VirtualAudioDevice::Record(EventKind kind, VoiceId voice, const VoiceData& data) {
  // Dropping half at once keeps recording amortised constant time and the storage reused.
  if (events_.size() >= kMaxEvents) { events_.erase(events_.begin(), events_.begin() + kMaxEvents / 2); }
  events_.push_back(
      {kind, voice, data.clip != nullptr ? data.clip->name() : std::string(), now_, data.params.gain});
}

void VirtualAudioDevice::SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) {
  VoiceData* v = Find(voice);
  if (v == nullptr) { return; }
  // Recorded before the swap, so the Stop event carries the name of the clip that was cut off.
  if (v->state != VoiceState::Stopped) { Record(EventKind::Stop, voice, *v); }
  v->clip = std::move(clip);
  v->state = VoiceState::Stopped;
  v->time = 0.0;
}

void VirtualAudioDevice::SetParams(VoiceId voice, const VoiceParams& params) {
  if (VoiceData* v = Find(voice)) { v->params = params; }
}

void VirtualAudioDevice::Play(VoiceId voice) {
  VoiceData* v = Find(voice);
  if (v == nullptr || v->clip == nullptr) { return; }
  // Restarts from the beginning in every state, a paused voice included; only Resume keeps the
  // position.
  v->state = VoiceState::Playing;
  v->time = 0.0;
  Record(EventKind::Play, voice, *v);
}

void VirtualAudioDevice::Pause(VoiceId voice) {
  VoiceData* v = Find(voice);
  if (v == nullptr || v->state != VoiceState::Playing) { return; }
  v->state = VoiceState::Paused;
  Record(EventKind::Pause, voice, *v);
}

void VirtualAudioDevice::Resume(VoiceId voice) {
  VoiceData* v = Find(voice);
  if (v == nullptr || v->state != VoiceState::Paused) { return; }
  v->state = VoiceState::Playing;
  Record(EventKind::Resume, voice, *v);
}

void VirtualAudioDevice::Stop(VoiceId voice) {
  VoiceData* v = Find(voice);
  if (v == nullptr) { return; }
  if (v->state != VoiceState::Stopped) { Record(EventKind::Stop, voice, *v); }
  v->state = VoiceState::Stopped;
  v->time = 0.0;
}

void VirtualAudioDevice::Seek(VoiceId voice, double seconds) {
  VoiceData* v = Find(voice);
  if (v == nullptr || v->clip == nullptr) { return; }
  // Leaves the state alone. A playing voice moved to its clip's end finishes, or wraps if looping,
  // in the next Update.
  v->time = std::clamp(seconds, 0.0, v->clip->length());
}

VoiceState VirtualAudioDevice::State(VoiceId voice) const {
  const VoiceData* v = Find(voice);
  return v != nullptr ? v->state : VoiceState::Stopped;
}

double VirtualAudioDevice::Time(VoiceId voice) const {
  const VoiceData* v = Find(voice);
  return v != nullptr ? v->time : 0.0;
}

void VirtualAudioDevice::Update(double unscaled_dt) {
  // A NaN, infinite or negative step counts as zero, so device time cannot run backwards.
  const double dt = std::isfinite(unscaled_dt) ? std::max(0.0, unscaled_dt) : 0.0;
  now_ += dt;
  // In id order, so the End events of one frame come out the same way on every run.
  std::vector<uint32_t> ids;
  ids.reserve(voices_.size());
  for (const auto& [id, v] : voices_) {
    if (v.state == VoiceState::Playing) { ids.push_back(id); }
  }
  std::sort(ids.begin(), ids.end());
  for (uint32_t id : ids) {
    VoiceData& v = voices_[id];
    // The clip is not null here: Play refuses a voice without one, and SetClip stops the voice
    // whenever it changes the clip.
    const double length = v.clip->length();
    v.time += dt * static_cast<double>(v.params.pitch);
    if (v.time + kEndEpsilon < length) { continue; }
    // A looping clip of length zero cannot wrap, so it ends like a one-shot.
    if (v.params.loop && length > 0.0) {
      // The overshoot is kept: at length 2.0, a time of 1.9 plus a step of 0.25 gives 2.15 and
      // wraps to 0.15. Wrapping records no event.
      v.time = std::fmod(v.time, length);
      // A time just short of the end passes the test above, yet fmod leaves it unchanged; it
      // becomes 0 so the new round starts at the beginning.
      if (length - v.time <= kEndEpsilon) { v.time = 0.0; }
      continue;
    }
    v.time = 0.0;
    v.state = VoiceState::Stopped;
    Record(EventKind::End, VoiceId{id}, v);
  }
}

// Reads the retained events, so plays already dropped by Record or ClearEvents are missing.
std::vector<std::string> VirtualAudioDevice::PlayedClips() const {
  std::vector<std::string> out;
  for (const auto& e : events_) {
    if (e.kind == EventKind::Play) { out.push_back(e.clip); }
  }
  return out;
}

VirtualAudioDevice::VoiceView VirtualAudioDevice::Voice(VoiceId voice) const {
  const VoiceData* v = Find(voice);
  if (v == nullptr) { return {}; }
  return {v->clip != nullptr ? v->clip->name() : std::string(), v->state, v->time, v->params};
}

// Paused voices are not counted, and a voice past its end counts until Update stops it.
size_t VirtualAudioDevice::PlayingCount() const {
  return static_cast<size_t>(std::count_if(
      voices_.begin(), voices_.end(), [](const auto& kv) { return kv.second.state == VoiceState::Playing; }));
}

}  // namespace eng
