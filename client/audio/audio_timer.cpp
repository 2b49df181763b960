// Delayed starts on the schedule manager's real-time clock. The timer's identity is its own
// address, so each source's pending start is one scheduler entry.
#include "client/audio/audio_timer.h"

#include <climits>
#include <cmath>

#include "client/audio/audio_data.h"
#include "client/core/callback.h"
#include "client/timing/schedule_manager.h"
#include "engine/audio/audio_source.h"

namespace game {

AudioTimer::~AudioTimer() {
  if (ScheduleManager::HasInstance()) { Stop(); }
}

int AudioTimer::DelayMs(float delay) {
  // In float, so 0.1 s is 100 ms and not 101 (0.1f widened to double is a hair above 0.1).
  const float ms = std::ceil(delay * 1000.0F);
  if (!(ms > 0.0F)) { return 0; }
  if (ms >= static_cast<float>(INT_MAX)) { return INT_MAX; }
  return static_cast<int>(ms);
}

void AudioTimer::Start(float delay) {
  ScheduleManager::Inst()->Once(DelayMs(delay),
                                Action::Token(
                                    this, 0, [this] { TimerAudio(); }, "AudioTimer.TimerAudio"));
}

void AudioTimer::Stop() { ScheduleManager::Inst()->Clear(CallbackId::Token(this, 0)); }

void AudioTimer::TimerAudio() {
  if (audioData == nullptr || audioTypeData == nullptr) { return; }
  audioData->mTimerID = 0;
  if (audioTypeData->IsStop()) {
    // Nothing will start this reservation any more: the source is free again.
    audioData->mAudioState = AudioSourceState::eIdel;
    return;
  }
  if (eng::AudioSource* source = audioData->mAudioSource.Get()) { source->Play(); }
  audioData->mAudioState = AudioSourceState::ePlay;
}

}  // namespace game
