// Where the audio manager's clips come from: the clip's resource name (the music table's path,
// lower-cased by the caller) names "Music/<name>.mp3" under the resource roots. Clips are cached
// by name until released. This class is the single seam between the audio manager and the
// resource layer: once the resource manager serves the Audio kind, Load, Release and Collect
// forward to ResManager::GetRes, ClearRes and KResourceModuleCollect and nothing else changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "client/core/singleton.h"

namespace eng {
class AudioClip;
}

namespace game {

class AudioClipLoader : public Singleton<AudioClipLoader> {
 public:
  using Done = std::function<void(std::shared_ptr<const eng::AudioClip>)>;

  AudioClipLoader() = default;
  AudioClipLoader(const AudioClipLoader&) = delete;
  AudioClipLoader& operator=(const AudioClipLoader&) = delete;

  // A cached clip completes at once. Otherwise the file is read now and done runs at the end of
  // the next scheduler tick (at once without an engine), with the clip or, when the file is
  // missing, refused or not a sound file, with null after a warning naming the file.
  void Load(const std::string& name, Done done);
  // Forgets the cached clip of that name; sources that hold it keep it until they drop it.
  void Release(const std::string& name);
  // Nothing to collect beyond Release today: clips are freed with their last holder.
  void Collect();

  bool IsCached(const std::string& name) const { return cache_.count(name) != 0; }
  // The resource path of a clip name: "Music/" + name + ".mp3".
  static std::string PathOf(const std::string& name);

 private:
  std::shared_ptr<const eng::AudioClip> Read(const std::string& name);

  std::unordered_map<std::string, std::shared_ptr<const eng::AudioClip>> cache_;
  std::uint64_t next_token_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // deferred completions check it
};

}  // namespace game
