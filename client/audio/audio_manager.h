// The module that plays every sound of the client. Sounds are grouped by audio type, each with
// its own mute, volume, stop flag and list of reusable sources; clips are requested by name and
// played when they arrive, optionally after a delay; 3D sources can follow a scene object. The
// sources live on children of the kept object "[AudioManager]", beside the listener object
// "[AudioListener]". Main thread only; lives for the whole run.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/audio/audio_data.h"
#include "client/audio/audio_type.h"
#include "client/core/singleton.h"
#include "client/timing/i_refresh.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace eng {
class AudioClip;
class AudioListener;
class World;
}  // namespace eng

namespace game {

class AudioManager : public Singleton<AudioManager>, public IRefresh {
 public:
  // Seconds between two sweeps (follow positions, finished sources freed).
  static constexpr float kSweepInterval = 0.5F;

  AudioManager() = default;
  AudioManager(const AudioManager&) = delete;
  AudioManager& operator=(const AudioManager&) = delete;
  ~AudioManager() override;

  // Makes "[AudioManager]" and "[AudioListener]", registers the sweep and the GAME_PAUSE and
  // AUDIO_MUTE_ALL handlers.
  void OnCreate() override;

  // [SECTION] playing; each returns the source's id, or -1 for an empty name
  int PlayAudioOnly(AudioType type, const std::string& name, bool isLoop, float delayTime);
  int PlayAudio2D(AudioType type, const std::string& name, bool isLoop, float delayTime);
  // obj: the scene object the source follows (may be null); maxRange: audible distance.
  int PlayAudio3D(AudioType type, const std::string& name, eng::GameObject* obj, float maxRange, bool isLoop,
                  float delayTime);
  int PlayAudio(AudioType type, const std::string& name, bool isLoop, float delayTime,
                AudioCreateType createType, AudioSpaceType spaceType, eng::GameObject* obj, float maxRange);

  // [SECTION] stopping and releasing
  void StopAudio(AudioType type);
  // An empty name stops the source whatever it plays.
  void StopAudio(int id, const std::string& name);
  void Dispose(AudioType type);
  void Dispose(int id, const std::string& name);
  void StopAndDisposeAudio(AudioType type);
  void StopAndDisposeAudio(int id, const std::string& name);
  void StopAndDisposeAll();

  // [SECTION] mute and volume
  void MuteAudio(AudioType type, bool bMute);
  void MuteAudioCurrentAll(bool bMute);
  void SetAudioVolume(AudioType type, float volume);
  // The listener follows obj (null: stays) from the next sweep on.
  void SetListenerFollow(eng::GameObject* obj);

  // The type's record, created when it does not exist yet; owned here for the run.
  AudioTypeData* InitAudioTypeData(AudioType type);
  // The type's record or null (never creates one).
  AudioTypeData* FindAudioTypeData(AudioType type) const;
  // The source with that id among all types, or null.
  AudioData* FindAudioData(int id) const;

  // The sweep, run every frame by the refresh manager with the unscaled frame time.
  void Refresh(float interval) override;
  std::string RefresherName() const override { return "AudioManager"; }

  // Message handlers.
  void OnGamePause(bool paused);
  void OnMuteAll(bool mute);

  eng::GameObject* AudioManagerObj() const { return mAudioManagerObj.Get(); }
  eng::GameObject* AudioListenerObj() const { return mAudioListenerObj.Get(); }
  eng::AudioListener* AudioListener() const { return mAudioListener.Get(); }
  int NextID() const { return mID; }

 private:
  AudioData* GetAudioSource(AudioTypeData& typeData, AudioType type, const std::string& name, bool isLoop,
                            AudioCreateType createType, AudioSpaceType spaceType, eng::GameObject* obj,
                            float maxRange);
  AudioData* CreateAudioData(AudioTypeData& typeData, AudioType type, const std::string& name, bool isLoop,
                             AudioCreateType createType, AudioSpaceType spaceType, eng::GameObject* obj,
                             float maxRange);
  void GetAudioClip(const std::string& name,
                    std::function<void(std::shared_ptr<const eng::AudioClip>)> onComplete);
  void OnClipArrived(AudioTypeData* typeData, AudioData* data, float delayTime,
                     std::shared_ptr<const eng::AudioClip> clip);
  static void StopSource(AudioData& data);
  static void ReleaseNames(AudioData& data, const std::string& name);
  static void Follow(eng::GameObject* obj, const eng::Handle<eng::GameObject>& target);

  int mID = 0;
  float mUpdateDelta = 0.0F;
  eng::Handle<eng::GameObject> mAudioManagerObj;
  eng::Handle<eng::GameObject> mAudioListenerObj;
  eng::Handle<eng::AudioListener> mAudioListener;
  eng::Handle<eng::GameObject> mAudioListenerFollowObj;
  std::map<AudioType, std::unique_ptr<AudioTypeData>> mAudioTypeDataDict;

  eng::World* world_ = nullptr;                                 // the world the objects were made in
  bool refreshing_ = false;                                     // registered with the refresh manager
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // clip completions check it
};

}  // namespace game
