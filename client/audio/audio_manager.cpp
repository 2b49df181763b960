// Playing, reusing, stopping and releasing sources, and the half-second sweep. A source that was
// reserved for a play that never started (its clip did not come, its type was stopped first, or
// its delayed start was cancelled) goes back to free, so later plays reuse it.
#include "client/audio/audio_manager.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <utility>

#include <fmt/core.h>

#include "client/audio/audio_clip_loader.h"
#include "client/audio/audio_timer.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/timing/refresh_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace game {

namespace {

// Plays sounds by clip name through reusable sources grouped by audio type. A play takes a source
// from its type's list or creates one, then asks the loader for the clip; when the clip arrives,
// the source starts at once or through an AudioTimer. The sweep in Refresh later finds sources
// that have fallen silent and marks them eIdel for reuse. Mute and volume live in the type's
// record, so sources created later take them too. OnCreate must have found an engine before
// anything can play, since sources hang under the root object it makes.
std::string Lower(std::string text) {
  for (char& c : text) { c = static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
  return text;
}

}  // namespace

// [SECTION] lifecycle

AudioManager::~AudioManager() {
  *alive_ = false;
  // Other singletons may already be gone at shutdown, so each is used only while it still exists.
  if (MsgCenter::HasInstance()) {
    MsgCenter::R(TypeMsgIds::GAME_PAUSE, this);
    MsgCenter::R(TypeMsgIds::AUDIO_MUTE_ALL, this);
  }
  if (refreshing_ && RefreshManager::HasInstance()) { RefreshManager::Inst()->Remove(this); }
  // Timers first: they point into the records that go with this object.
  for (auto& [type, typeData] : mAudioTypeDataDict) {
    for (auto& data : typeData->mAudioDataList) { data->mAudioTimer.reset(); }
  }
  eng::Engine* engine = eng::Engine::Current();
  // The root is destroyed only in the world it was made in. world_ stays null when OnCreate found
  // no engine, so that case returns here too.
  if (engine == nullptr || &engine->world() != world_) { return; }
  if (eng::GameObject* go = mAudioManagerObj.Get()) { eng::GameObject::Destroy(go); }
}

void AudioManager::OnCreate() {
  Singleton<AudioManager>::OnCreate();
  eng::Engine* engine = eng::Engine::Current();
  // Without an engine the root handle stays null, which makes PlayAudio return -1; type records
  // and message handlers work all the same.
  if (engine == nullptr) {
    LogW::Warning("[AudioManager] created without an engine: no sound will play");
  } else {
    world_ = &engine->world();
    eng::GameObject* root = world_->Create("[AudioManager]");
    eng::GameObject::DontDestroyOnLoad(root);
    eng::GameObject* listener_obj = world_->Create("[AudioListener]");
    listener_obj->transform().SetParent(&root->transform(), false);
    mAudioManagerObj = root;
    mAudioListenerObj = listener_obj;
    mAudioListener = listener_obj->AddComponent<eng::AudioListener>();
    RefreshManager::Inst()->Add(this);
    refreshing_ = true;
  }
  MsgCenter::A(TypeMsgIds::GAME_PAUSE, this, this, &AudioManager::OnGamePause, "OnGamePause");
  MsgCenter::A(TypeMsgIds::AUDIO_MUTE_ALL, this, this, &AudioManager::OnMuteAll, "OnMuteAll");
}

// [SECTION] playing

int AudioManager::PlayAudioOnly(AudioType type, const std::string& name, bool isLoop, float delayTime) {
  return PlayAudio(type, name, isLoop, delayTime, AudioCreateType::eOnly, AudioSpaceType::e2D, nullptr, 0.0F);
}

int AudioManager::PlayAudio2D(AudioType type, const std::string& name, bool isLoop, float delayTime) {
  return PlayAudio(type, name, isLoop, delayTime, AudioCreateType::eNew, AudioSpaceType::e2D, nullptr, 0.0F);
}

int AudioManager::PlayAudio3D(AudioType type, const std::string& name, eng::GameObject* obj, float maxRange,
                              bool isLoop, float delayTime) {
  return PlayAudio(type, name, isLoop, delayTime, AudioCreateType::eNew, AudioSpaceType::e3D, obj, maxRange);
}

int AudioManager::PlayAudio(AudioType type, const std::string& name, bool isLoop, float delayTime,
                            AudioCreateType createType, AudioSpaceType spaceType, eng::GameObject* obj,
                            float maxRange) {
  if (name.empty()) { return -1; }
  if (mAudioManagerObj.Get() == nullptr) {
    LogW::Warning("[AudioManager] no \"[AudioManager]\" object: {0} not played", name);
    return -1;
  }
  AudioTypeData* typeData = InitAudioTypeData(type);
  // Lifts the flag a StopAudio(type) left behind; otherwise OnClipArrived would drop this play.
  typeData->SetIsStop(false);
  AudioData* data = GetAudioSource(*typeData, type, name, isLoop, createType, spaceType, obj, maxRange);
  // Each name once per source: releasing a name twice does nothing more, and a source reused for
  // every shot of thousands of battles would otherwise hold a name per shot.
  auto& names = data->mAudioNameList;
  if (std::find(names.begin(), names.end(), name) == names.end()) { names.push_back(name); }
  const int id = data->mID;
  std::weak_ptr<bool> alive = alive_;
  // A cached clip runs this callback inside the call, so the source may be playing before the id
  // is returned. The raw record pointers stay valid as long as the manager, because records are
  // never removed; the weak token expires with the manager and stops a late clip from touching it.
  GetAudioClip(name, [this, alive, typeData, data, delayTime](std::shared_ptr<const eng::AudioClip> clip) {
    if (alive.expired()) { return; }
    OnClipArrived(typeData, data, delayTime, std::move(clip));
  });
  return id;
}

void AudioManager::OnClipArrived(AudioTypeData* typeData, AudioData* data, float delayTime,
                                 std::shared_ptr<const eng::AudioClip> clip) {
  eng::AudioSource* source = data->mAudioSource.Get();
  // Only an eReady record is given back: an eOnly source can still be ePlay with its earlier clip,
  // and a failed load must not mark it free.
  if (clip == nullptr || source == nullptr || typeData->IsStop()) {
    // This play will never start: give the reservation back.
    if (data->mAudioState == AudioSourceState::eReady) { data->mAudioState = AudioSourceState::eIdel; }
    return;
  }
  source->SetClip(std::move(clip));
  source->SetPlayOnAwake(false);
  // Anything but a practically zero delay goes through the timer, negative values included: 0
  // plays now, 0.25 waits 250 ms, and -1 becomes a 0 ms wait in DelayMs.
  if (std::fabs(delayTime) >= FLT_MIN) {
    // Tells StopSource that a start is pending; TimerAudio sets it back to 0. An eReady source
    // stays eReady while it waits, so eNew plays pass it over.
    data->mTimerID = 1;
    // Replacing an older timer destroys it, and its destructor cancels the start it had pending.
    data->mAudioTimer = std::make_unique<AudioTimer>(typeData, data);
    data->mAudioTimer->Start(delayTime);
  } else {
    source->Play();
    data->mAudioState = AudioSourceState::ePlay;
  }
}

// Takes the first fit in creation order. An eNew request needs an idle eNew record; an eOnly
// request takes the type's eOnly record in whatever state it is, with its settings left as they
// were. Without a match a source is created: three overlapping clicks need three sources, and a
// later click reuses the first one that is free.
AudioData* AudioManager::GetAudioSource(AudioTypeData& typeData, AudioType type, const std::string& name,
                                        bool isLoop, AudioCreateType createType, AudioSpaceType spaceType,
                                        eng::GameObject* obj, float maxRange) {
  for (auto& entry : typeData.mAudioDataList) {
    AudioData& data = *entry;
    eng::AudioSource* source = data.mAudioSource.Get();
    if (createType == AudioCreateType::eNew) {
      // The space type must match because spatial blend and rolloff are set only at creation, not
      // on reuse.
      if (data.mCreateType != AudioCreateType::eNew || data.mSpaceType != spaceType) { continue; }
      // A finished sound stays ePlay until the sweep notices it, so its source becomes free up to
      // about half a second late.
      if (data.mAudioState != AudioSourceState::eIdel || (source != nullptr && source->isPlaying())) {
        continue;
      }
      // Reserved before the clip is requested, so another eNew play during the load picks a
      // different source.
      data.mAudioState = AudioSourceState::eReady;
      data.mFollowObj = obj;
      data.mLoop = isLoop;
      data.mMaxRange = maxRange;
      // The engine source takes this request's settings too, so a reused source loops (or
      // not) and reaches as far as asked, from where its object is now.
      if (source != nullptr) {
        source->SetLoop(isLoop);
        if (spaceType == AudioSpaceType::e3D) { source->SetMaxDistance(maxRange); }
        Follow(source->gameObject(), data.mFollowObj);
      }
      return &data;
    }
    if (data.mCreateType == AudioCreateType::eOnly) { return &data; }
  }
  return CreateAudioData(typeData, type, name, isLoop, createType, spaceType, obj, maxRange);
}

AudioData* AudioManager::CreateAudioData(AudioTypeData& typeData, AudioType type, const std::string& name,
                                         bool isLoop, AudioCreateType createType, AudioSpaceType spaceType,
                                         eng::GameObject* obj, float maxRange) {
  auto entry = std::make_unique<AudioData>();
  AudioData& data = *entry;
  // Ids count up from 0 across all types, which leaves -1 free for failure. A reused source keeps
  // its id, so an id names the source and not one single play.
  data.mID = mID++;
  data.mAudioState = AudioSourceState::eReady;
  data.mType = type;
  data.mSpaceType = spaceType;
  data.mCreateType = createType;
  data.mFollowObj = obj;
  data.mLoop = isLoop;
  data.mMaxRange = maxRange;

  eng::GameObject* root = mAudioManagerObj.Get();
  // An eUI play of "click" with id 3 makes "[eUI_click_3]". The object keeps this name even when
  // the source later plays other clips.
  eng::GameObject* go =
      root->world()->Create(fmt::format("[{0}_{1}_{2}]", AudioTypeName(type), name, data.mID));
  go->transform().SetParent(&root->transform(), false);
  auto* source = go->AddComponent<eng::AudioSource>();
  // MuteAudio and SetAudioVolume reach only sources already in the list, so a new one has to take
  // the type's current values here.
  source->SetMute(typeData.IsMute());
  source->SetVolume(typeData.Volume());
  source->SetLoop(isLoop);
  if (spaceType == AudioSpaceType::e3D) {
    source->SetSpatialBlend(1.0F);
    source->SetMaxDistance(maxRange);
    source->SetMinDistance(0.0F);
    source->SetRolloffMode(eng::AudioRolloffMode::Linear);
    if (obj != nullptr) { go->transform().SetPosition(obj->transform().position()); }
  } else {
    source->SetSpatialBlend(0.0F);
  }
  data.mAudioSource = source;
  // The list holds unique_ptrs, so when it grows the records stay where they are and pointers to
  // them remain good.
  typeData.mAudioDataList.push_back(std::move(entry));
  return &data;
}

void AudioManager::GetAudioClip(const std::string& name,
                                std::function<void(std::shared_ptr<const eng::AudioClip>)> onComplete) {
  if (name.empty()) {
    onComplete(nullptr);
    return;
  }
  // Lower-casing makes "Click" and "click" share one cached clip; Release must be given the same
  // form.
  AudioClipLoader::Inst()->Load(Lower(name), std::move(onComplete));
}

// [SECTION] stopping and releasing

void AudioManager::StopSource(AudioData& data) {
  // Cancels a pending delayed start before stopping the engine source. A source that was sounding
  // keeps ePlay here, and the next sweep finds it silent and frees it.
  if (data.mTimerID != 0) {
    if (data.mAudioTimer) { data.mAudioTimer->Stop(); }
    data.mTimerID = 0;
    data.mAudioState = AudioSourceState::eIdel;  // its start was cancelled: free again
  }
  if (eng::AudioSource* source = data.mAudioSource.Get()) { source->Stop(); }
}

void AudioManager::StopAudio(AudioType type) {
  AudioTypeData* typeData = FindAudioTypeData(type);
  if (typeData == nullptr) { return; }
  // The flag also reaches plays that have not started: OnClipArrived and TimerAudio check it and
  // give the source back. It holds until the next PlayAudio of this type.
  typeData->SetIsStop(true);
  for (auto& data : typeData->mAudioDataList) { StopSource(*data); }
}

// An unknown id, such as the -1 of a failed play, does nothing. The name is compared with the clip
// now on the source, so a caller with an old id does not stop a different sound that has since
// reused the source.
void AudioManager::StopAudio(int id, const std::string& name) {
  AudioData* data = FindAudioData(id);
  if (data == nullptr) { return; }
  // Clip names are lower case (they are loaded by the lower-cased name).
  if (name.empty() || Lower(name) == data->PlayClipName()) { StopSource(*data); }
}

void AudioManager::ReleaseNames(AudioData& data, const std::string& name) {
  AudioClipLoader* loader = AudioClipLoader::Inst();
  auto& names = data.mAudioNameList;
  for (auto it = names.begin(); it != names.end();) {
    if (name.empty() || *it == name) {
      loader->Release(Lower(*it));
      // erase invalidates the iterator and returns the next element, so only the other branch
      // advances. A later play of the name lists it again.
      it = names.erase(it);
    } else {
      ++it;
    }
  }
}

// Releases cached clips only: the sources stay in the list for reuse, and one that still holds a
// clip keeps it. Collect comes last so it can free what the releases let go.
void AudioManager::Dispose(AudioType type) {
  if (AudioTypeData* typeData = FindAudioTypeData(type)) {
    for (auto& data : typeData->mAudioDataList) { ReleaseNames(*data, {}); }
  }
  AudioClipLoader::Inst()->Collect();
}

void AudioManager::Dispose(int id, const std::string& name) {
  if (AudioData* data = FindAudioData(id)) { ReleaseNames(*data, name); }
  AudioClipLoader::Inst()->Collect();
}

void AudioManager::StopAndDisposeAudio(AudioType type) {
  StopAudio(type);
  Dispose(type);
}

void AudioManager::StopAndDisposeAudio(int id, const std::string& name) {
  StopAudio(id, name);
  Dispose(id, name);
}

void AudioManager::StopAndDisposeAll() {
  // Neither step adds or removes a type record, so the map can be walked while they run.
  for (auto& [type, typeData] : mAudioTypeDataDict) { StopAndDisposeAudio(type); }
}

// [SECTION] mute and volume

void AudioManager::MuteAudio(AudioType type, bool bMute) {
  // Creates the record if needed, so a mute set before the type's first sound is remembered and
  // picked up by CreateAudioData.
  AudioTypeData* typeData = InitAudioTypeData(type);
  typeData->SetIsMute(bMute);
  for (auto& data : typeData->mAudioDataList) {
    if (eng::AudioSource* source = data->mAudioSource.Get()) { source->SetMute(bMute); }
  }
}

void AudioManager::MuteAudioCurrentAll(bool bMute) {
  // Covers only types that already have a record; a type first used afterwards starts unmuted.
  for (auto& [type, typeData] : mAudioTypeDataDict) { MuteAudio(type, bMute); }
}

void AudioManager::SetAudioVolume(AudioType type, float volume) {
  AudioTypeData* typeData = InitAudioTypeData(type);
  typeData->SetVolume(volume);
  for (auto& data : typeData->mAudioDataList) {
    // Passes on the clamped value rather than the argument: a request for 1.5 reaches the sources
    // as 1.
    if (eng::AudioSource* source = data->mAudioSource.Get()) { source->SetVolume(typeData->Volume()); }
  }
}

void AudioManager::SetListenerFollow(eng::GameObject* obj) { mAudioListenerFollowObj = obj; }

void AudioManager::OnGamePause(bool paused) {
  // Pausing only switches the listener object off; source states and pending timers are left as
  // they are.
  if (eng::GameObject* listener = mAudioListenerObj.Get()) { listener->SetActive(!paused); }
}

// Sets the same listener volume as AudioHelper::SetMute, so the later call wins; the per-type
// mutes are untouched.
void AudioManager::OnMuteAll(bool mute) { eng::AudioListener::SetVolume(mute ? 0.0F : 1.0F); }

// [SECTION] records

AudioTypeData* AudioManager::InitAudioTypeData(AudioType type) {
  // Indexing inserts a null pointer for a new type, which the next line fills. The record's
  // address then stays fixed, as clip callbacks and timers rely on.
  auto& slot = mAudioTypeDataDict[type];
  if (!slot) { slot = std::make_unique<AudioTypeData>(); }
  return slot.get();
}

AudioTypeData* AudioManager::FindAudioTypeData(AudioType type) const {
  auto it = mAudioTypeDataDict.find(type);
  return it == mAudioTypeDataDict.end() ? nullptr : it->second.get();
}

AudioData* AudioManager::FindAudioData(int id) const {
  // Ids are unique across types, so the first match is the only one.
  for (const auto& [type, typeData] : mAudioTypeDataDict) {
    for (const auto& data : typeData->mAudioDataList) {
      if (data->mID == id) { return data.get(); }
    }
  }
  return nullptr;
}

// [SECTION] sweep

void AudioManager::Follow(eng::GameObject* obj, const eng::Handle<eng::GameObject>& target) {
  // Copies the position without reparenting. When the target is null or gone, the object stays
  // where it last was.
  const eng::GameObject* followed = target.Get();
  if (obj == nullptr || followed == nullptr) { return; }
  obj->transform().SetPosition(followed->transform().position());
}

void AudioManager::Refresh(float interval) {
  mUpdateDelta += interval;
  // The sum must exceed the interval, and the surplus is dropped: with 0.2 s frames the sweep runs
  // on the third, at about 0.6, and counting restarts from 0.
  if (!(mUpdateDelta > kSweepInterval)) { return; }
  mUpdateDelta = 0.0F;
  Follow(mAudioListenerObj.Get(), mAudioListenerFollowObj);
  for (auto& [type, typeData] : mAudioTypeDataDict) {
    for (auto& data : typeData->mAudioDataList) {
      eng::AudioSource* source = data->mAudioSource.Get();
      if (source == nullptr) { continue; }
      Follow(source->gameObject(), data->mFollowObj);
      // Only ePlay may turn idle here: an eReady source can be silent too, but it is still waiting
      // for its clip or timer, and freeing it would let another play take it.
      if (data->mAudioState == AudioSourceState::ePlay && !source->isPlaying()) {
        data->mAudioState = AudioSourceState::eIdel;
      }
    }
  }
}

}  // namespace game
