// External pictures of the game's loader widgets: web pictures through a keyed task, cached
// textures of the resource manager at once.
#include "client/resources/tz_loader.h"

#include <utility>

#include "client/diagnostics/log_w.h"
#include "client/resources/res_load_type.h"
#include "client/resources/res_manager.h"
#include "client/resources/web_texture_cache.h"
#include "client/timing/coroutine_manager.h"
#include "engine/assets/asset.h"
#include "engine/ui/ui_object_factory.h"

namespace game {

// Supplies the pictures a loader widget asks for by URL and wraps each engine texture in a
// TzTexture for the toolkit. LoadExternal picks the source by the URL's prefix: other names are
// answered within the call, while web addresses start LoadhttpImg, which waits across frames and
// then reports back. Both paths end in OnExternalLoadSuccess or OnExternalLoadFailed.
eng::ui::TexturePtr MakeTzTexture(std::shared_ptr<eng::TextureAsset> asset) {
  if (asset == nullptr) { return nullptr; }
  auto texture = std::make_shared<TzTexture>();
  texture->file = asset->path();
  texture->width = asset->width();
  texture->height = asset->height();
  // Moved last, because the lines above still read through asset.
  texture->asset = std::move(asset);
  return texture;
}

void TzLoader::LoadExternal() {
  const std::string& address = url();
  if (address.rfind("http", 0) == 0) {
    // The coroutine gets a weak reference, its own copy of the address and the serial of this
    // load, so waiting neither keeps the widget alive nor follows a later URL change.
    CoroutineManager::Inst()->StartCoroutine(LoadhttpImg(weak_from_this(), address, loadSerial()), true);
    return;
  }
  const auto asset = ResManager::Inst()->GetTexture(address, ResLoadType::Texture);
  if (asset == nullptr) {
    LogW::Warning("TzLoader: texture {0} is not loaded", address);
    OnExternalLoadFailed();
    return;
  }
  OnExternalLoadSuccess(MakeTzTexture(asset));
}

void TzLoader::FreeExternal(const eng::ui::TexturePtr& /*texture*/) {}

eng::Routine TzLoader::LoadhttpImg(std::weak_ptr<eng::ui::UIObject> loader, std::string url,
                                   uint64_t serial) {
  const auto fetch = WebTextureCache::Inst()->Fetch(url);
  // A cached picture comes back already done, so the loop then ends without yielding.
  while (!fetch->done) { co_yield nullptr; }
  const auto self = std::static_pointer_cast<TzLoader>(loader.lock());
  // The widget may have been destroyed or disposed during the wait.
  if (self == nullptr || self->isDisposed()) { co_return; }
  if (fetch->texture != nullptr) {
    self->OnExternalLoadSuccess(MakeTzTexture(fetch->texture), serial);
  } else {
    self->OnExternalLoadFailed(serial);  // the cache logged the URL and the cause
  }
}

void RegisterTzLoader() { eng::ui::UIObjectFactory::SetLoaderExtension<TzLoader>(); }

}  // namespace game
