// The delayed start of one source: fires once through the schedule manager, the delay rounded
// up to whole milliseconds, and plays the source unless its type was stopped meanwhile. Owned
// by the source's AudioData; destroying it cancels a pending start.
#pragma once

namespace game {

class AudioData;
class AudioTypeData;

class AudioTimer {
 public:
  AudioTimer(AudioTypeData* typeData, AudioData* data) : audioTypeData(typeData), audioData(data) {}
  AudioTimer(const AudioTimer&) = delete;
  AudioTimer& operator=(const AudioTimer&) = delete;
  ~AudioTimer();

  // delay in seconds; one at or below 0 fires at once.
  void Start(float delay);
  void Stop();
  void TimerAudio();

  // Milliseconds the schedule manager waits for a delay in seconds (rounded up, capped).
  static int DelayMs(float delay);

  AudioTypeData* audioTypeData;
  AudioData* audioData;
};

}  // namespace game
