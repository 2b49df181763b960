// The audio manager's records: one AudioData per sound source (its engine source, how it was
// made, what it follows, the clips asked through it) and one AudioTypeData per audio type (its
// sources in creation order, mute, stop flag and volume). The manager owns both for the run;
// sources and their scene objects are never destroyed, only reused.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/audio/audio_type.h"
#include "engine/core/handle.h"

namespace eng {
class AudioSource;
class GameObject;
}  // namespace eng

namespace game {

class AudioTimer;

class AudioData {
 public:
  AudioData();
  AudioData(const AudioData&) = delete;
  AudioData& operator=(const AudioData&) = delete;
  ~AudioData();  // cancels a pending delayed start

  int mID = 0;
  AudioSourceState mAudioState = AudioSourceState::eReady;
  eng::Handle<eng::AudioSource> mAudioSource;  // on the source's own child of "[AudioManager]"
  AudioType mType = AudioType::eBgm;
  AudioSpaceType mSpaceType = AudioSpaceType::e2D;
  AudioCreateType mCreateType = AudioCreateType::eNew;
  eng::Handle<eng::GameObject> mFollowObj;  // null: stays where it is
  int mTimerID = 0;                         // 1 while a delayed start is pending
  bool mLoop = false;
  float mMaxRange = 0.0F;
  // Every clip name requested through this source, in first-request order, each once (they
  // are released by name, and a second release of a name does nothing).
  std::vector<std::string> mAudioNameList;
  std::unique_ptr<AudioTimer> mAudioTimer;  // the pending delayed start, if any

  // The name of the clip assigned to the source, or "".
  std::string PlayClipName() const;
};

class AudioTypeData {
 public:
  std::vector<std::unique_ptr<AudioData>> mAudioDataList;  // creation order

  bool IsMute() const { return mIsMute; }
  void SetIsMute(bool mute) { mIsMute = mute; }
  bool IsStop() const { return mIsStop; }
  void SetIsStop(bool stop) { mIsStop = stop; }
  float Volume() const { return mVolume; }
  void SetVolume(float volume);  // kept within 0..1 (NaN counts as 0)

 private:
  bool mIsMute = false;
  bool mIsStop = false;
  float mVolume = 1.0F;
};

}  // namespace game
