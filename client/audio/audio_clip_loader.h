// The audio manager's clips through the resource manager: a clip name (the music table's path,
// lower-cased by the caller) is the resource kind Audio, "Music/<name>.mp3", cached by the
// resource manager until released. The loaded bytes are decoded into a clip here (length only
// on a device that needs no samples); the clip is kept while its cached bytes are, so repeated
// plays do not decode again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "client/core/singleton.h"

namespace eng {
class AudioClip;
class Asset;
}  // namespace eng

namespace game {

class ResObject;

class AudioClipLoader : public Singleton<AudioClipLoader> {
 public:
  using Done = std::function<void(std::shared_ptr<const eng::AudioClip>)>;

  AudioClipLoader() = default;
  AudioClipLoader(const AudioClipLoader&) = delete;
  AudioClipLoader& operator=(const AudioClipLoader&) = delete;

  // A cached clip completes at once; otherwise done runs when the load ends (a later frame).
  // done gets null when the load fails (the resource manager logs why) or the file is not a
  // sound (a warning names the file and the reason).
  void Load(const std::string& name, Done done);
  // Drops the cached resource of that name (ResManager::ClearRes); sources that hold the clip
  // keep it until they drop it.
  void Release(const std::string& name);
  // Frees loaded files nothing refers to any more.
  void Collect();

  bool IsCached(const std::string& name) const;

 private:
  // The clip decoded from a loaded resource; null (and a warning) when it is not a sound.
  std::shared_ptr<const eng::AudioClip> ClipOf(const std::string& name, const ResObject& res);

  struct Decoded {
    std::weak_ptr<eng::Asset> source;  // the bytes it was decoded from
    std::shared_ptr<const eng::AudioClip> clip;
  };
  std::unordered_map<std::string, Decoded> decoded_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // load completions check it
};

}  // namespace game
