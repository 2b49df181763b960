// Web pictures: GET through the engine's HTTP client, decoded by the engine's image decoder
// (PNG, JPEG; a GIF shows its first frame) when the answer arrives on the main thread.
#include "client/resources/web_texture_cache.h"

#include <algorithm>
#include <exception>
#include <span>
#include <utility>

#include "client/diagnostics/log_w.h"
#include "engine/assets/asset.h"
#include "engine/assets/image_decoder.h"
#include "engine/net/http_client.h"

namespace game {

namespace {

bool IsGif(const std::vector<uint8_t>& body) {
  static constexpr std::string_view kMagic = "GIF8";
  return body.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), body.begin());
}

// The picture of a finished transfer, or the reason there is none.
std::shared_ptr<eng::TextureAsset> Decode(const eng::HttpResponse& response, const std::string& url,
                                          std::string& error) {
  if (!response.ok()) {
    error = response.error;
    return nullptr;
  }
  if (response.status < 200 || response.status >= 300) {
    error = "GET " + url + ": HTTP status " + std::to_string(response.status);
    return nullptr;
  }
  try {
    // A GIF goes through the same decoder, which gives its first frame.
    const std::string source = url + (IsGif(response.body) ? " (GIF)" : "");
    eng::DecodedImage image = eng::DecodeImage(std::span<const uint8_t>(response.body), source);
    return std::make_shared<eng::TextureAsset>(url, image.width, image.height, std::move(image.pixels));
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

}  // namespace

std::shared_ptr<const WebTextureFetch> WebTextureCache::Fetch(const std::string& url) {
  if (const auto it = cache_.find(url); it != cache_.end()) {
    order_.splice(order_.begin(), order_, it->second.order);
    return it->second.fetch;
  }
  if (const auto it = inflight_.find(url); it != inflight_.end()) return it->second;

  auto fetch = std::make_shared<WebTextureFetch>();
  fetch->url = url;
  inflight_[url] = fetch;
  eng::HttpRequest request;
  request.url = url;
  request.max_body_bytes = kMaxImageBytes;
  std::weak_ptr<WebTextureFetch> weak = fetch;
  eng::HttpClient::Current().Send(std::move(request), [weak](const eng::HttpResponse& response) {
    const auto waiting = weak.lock();
    if (waiting == nullptr) return;  // the cache was torn down and nobody waits any more
    std::string error;
    waiting->texture = Decode(response, waiting->url, error);
    Finish(waiting, error);
  });
  return fetch;
}

void WebTextureCache::Finish(const std::shared_ptr<WebTextureFetch>& fetch, const std::string& error) {
  fetch->done = true;
  if (fetch->texture == nullptr) {
    fetch->error = error.empty() ? fetch->url + ": no picture in the answer" : error;
    LogW::Warning("Web image not shown: {0}", fetch->error);
  }
  if (!HasInstance()) return;
  WebTextureCache* self = Inst();
  const auto it = self->inflight_.find(fetch->url);
  if (it == self->inflight_.end() || it->second != fetch) return;  // a fetch of an older cache
  self->inflight_.erase(it);
  if (fetch->texture != nullptr) self->Store(fetch);
}

void WebTextureCache::Store(const std::shared_ptr<WebTextureFetch>& fetch) {
  order_.push_front(fetch->url);
  cache_[fetch->url] = Entry{fetch, order_.begin()};
  Trim();
}

std::shared_ptr<eng::TextureAsset> WebTextureCache::Get(const std::string& url) const {
  const auto it = cache_.find(url);
  return it == cache_.end() ? nullptr : it->second.fetch->texture;
}

void WebTextureCache::SetCapacity(size_t capacity) {
  capacity_ = std::max<size_t>(capacity, 1);
  Trim();
}

void WebTextureCache::Trim() {
  while (cache_.size() > capacity_) {
    cache_.erase(order_.back());
    order_.pop_back();
  }
}

void WebTextureCache::Clear() {
  cache_.clear();
  order_.clear();
}

}  // namespace game
