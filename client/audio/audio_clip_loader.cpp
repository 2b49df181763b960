// Clip loading for the audio manager: resolve under the resource roots (which refuse absolute
// paths and ".." steps), decode through the engine audio system (length only on a device that
// needs no samples), and hand the result over a frame later, as a resource load would.
#include "client/audio/audio_clip_loader.h"

#include <exception>
#include <utility>

#include "client/core/callback.h"
#include "client/diagnostics/log_w.h"
#include "client/timing/schedule_manager.h"
#include "engine/assets/resource_roots.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"

namespace game {

std::string AudioClipLoader::PathOf(const std::string& name) { return "Music/" + name + ".mp3"; }

std::shared_ptr<const eng::AudioClip> AudioClipLoader::Read(const std::string& name) {
  const std::string path = PathOf(name);
  try {
    const eng::ResourceRoots roots = eng::ResourceRoots::FromPaths();
    const auto file = roots.Resolve(path);
    std::shared_ptr<const eng::AudioClip> clip = eng::AudioSystem::Current().LoadClip(file.string());
    cache_[name] = clip;
    return clip;
  } catch (const std::exception& e) {
    LogW::Warning("audio clip \"{0}\" ({1}) not loaded: {2}", name, path, e.what());
    return nullptr;
  }
}

void AudioClipLoader::Load(const std::string& name, Done done) {
  if (auto it = cache_.find(name); it != cache_.end()) {
    if (done) done(it->second);
    return;
  }
  std::shared_ptr<const eng::AudioClip> clip = Read(name);
  if (!done) return;
  if (eng::Engine::Current() == nullptr) {
    done(std::move(clip));
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  ScheduleManager::Inst()->callLater(Action::Token(
      this, ++next_token_,
      [alive, done = std::move(done), clip = std::move(clip)] {
        if (!alive.expired()) done(clip);
      },
      "AudioClipLoader.Load " + name));
}

void AudioClipLoader::Release(const std::string& name) { cache_.erase(name); }

void AudioClipLoader::Collect() {}

}  // namespace game
