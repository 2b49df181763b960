// Audio clips from the resource manager's Audio kind: request, decode, release.
#include "client/audio/audio_clip_loader.h"

#include <exception>
#include <span>
#include <utility>

#include "client/diagnostics/log_w.h"
#include "client/resources/lambda_need_resource.h"
#include "client/resources/res_load_type.h"
#include "client/resources/res_manager.h"
#include "client/resources/res_object.h"
#include "engine/assets/asset.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/servers/audio_device.h"

namespace game {

// Turns loaded sound resources into clips and hands them to callers through a callback, at once
// when the resource is already loaded and otherwise when the request completes. Load's paths to a
// loaded resource go through ClipOf, which keeps decoded clips by name beside a weak link to the
// asset they came from, so repeated plays skip decoding. Release drops the resource and the
// decoded clip together.
std::shared_ptr<const eng::AudioClip> AudioClipLoader::ClipOf(const std::string& name, const ResObject& res) {
  const std::shared_ptr<eng::Asset> asset = res.asset();
  if (auto it = decoded_.find(name); it != decoded_.end()) {
    // A resource loaded again is a different asset, so its old clip is discarded. The expired()
    // test matters when asset is null: an expired source also locks to null and would otherwise
    // match.
    if (!it->second.source.expired() && it->second.source.lock() == asset) { return it->second.clip; }
    decoded_.erase(it);
  }
  const auto bytes = std::dynamic_pointer_cast<eng::BytesAsset>(asset);
  if (bytes == nullptr) {
    LogW::Warning("audio clip \"{0}\": the loaded resource is not a sound file", name);
    return nullptr;
  }
  const eng::AudioDevice* device = eng::AudioSystem::Current().device();
  const eng::ClipSamples mode =
      device != nullptr && device->NeedsSamples() ? eng::ClipSamples::Decode : eng::ClipSamples::LengthOnly;
  try {
    const auto& data = bytes->bytes();
    std::shared_ptr<const eng::AudioClip> clip =
        eng::AudioClip::Decode(name, std::span<const uint8_t>(data.data(), data.size()), mode, bytes->path());
    // Stored only after a successful decode, so a failed clip is tried again on the next request.
    decoded_[name] = Decoded{asset, clip};
    return clip;
  } catch (const std::exception& e) {
    LogW::Warning("audio clip \"{0}\" not played: {1}", name, e.what());
    return nullptr;
  }
}

void AudioClipLoader::Load(const std::string& name, Done done) {
  // A loaded clip is answered at once, without the request's callbacks (a battle plays the same
  // few sounds many times a second).
  if (const std::shared_ptr<IResLoadMsg> cached =
          ResManager::Inst()->GetCachedMsg(name, ResLoadType::Audio)) {
    if (done) { done(ClipOf(name, cached->Resource())); }
    return;
  }
  // The callbacks hold a raw this and may run after the loader is gone; they check this token
  // before touching it, and then done is not called.
  std::weak_ptr<bool> alive = alive_;
  auto shared_done = std::make_shared<Done>(std::move(done));
  auto need = std::make_shared<LambdaNeedResource>(
      [this, alive, name, shared_done](IResLoadMsg& msg) {
        if (alive.expired()) { return; }
        std::shared_ptr<const eng::AudioClip> clip = ClipOf(name, msg.Resource());
        if (*shared_done) { (*shared_done)(std::move(clip)); }
      },
      [alive, shared_done](IResLoadMsg&) {
        if (!alive.expired() && *shared_done) { (*shared_done)(nullptr); }
      });
  const ResObject cached = ResManager::Inst()->GetRes(name, ResLoadType::Audio, need);
  // A resource returned directly is answered here, so done can run before Load returns.
  if (cached && *shared_done) { (*shared_done)(ClipOf(name, cached)); }
}

void AudioClipLoader::Release(const std::string& name) {
  ResManager::Inst()->ClearRes(name, ResLoadType::Audio);
  decoded_.erase(name);
}

void AudioClipLoader::Collect() { ResManager::Inst()->KResourceModuleCollect(); }

// Asks about the loaded resource, not decoded_, so it can be true before the clip is decoded.
bool AudioClipLoader::IsCached(const std::string& name) const {
  return ResManager::Inst()->GetCachedMsg(name, ResLoadType::Audio) != nullptr;
}

}  // namespace game
