// Web pictures: GET through the engine's HTTP client with an overall time limit, decoded by the
// engine's image decoder (PNG, JPEG; a GIF shows its first frame) on a thread of its own under
// the web pictures' pixel budget, handed back on the main thread in a later frame.
#include "client/resources/web_texture_cache.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <span>
#include <utility>

#include "client/diagnostics/log_w.h"
#include "engine/assets/asset.h"
#include "engine/assets/image_decoder.h"
#include "engine/core/engine.h"
#include "engine/net/http_client.h"
#include "engine/platform/config_store.h"

namespace game {

namespace {

bool IsGif(const std::vector<uint8_t>& body) {
  static constexpr std::string_view kMagic = "GIF8";
  return body.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), body.begin());
}

// Why a finished transfer holds no picture to decode, or empty text.
std::string TransferProblem(const eng::HttpResponse& response, const std::string& url) {
  if (!response.ok()) { return response.error; }
  if (response.status < 200 || response.status >= 300) {
    return "GET " + url + ": HTTP status " + std::to_string(response.status);
  }
  return {};
}

size_t PixelBytes(const eng::TextureAsset& texture) { return texture.pixels().size(); }

}  // namespace

WebTextureCache::WebTextureCache() {
  const eng::ConfigStore& store = eng::ConfigStore::Process();
  SetTimeoutSeconds(store.GetDouble("web_image.timeout_seconds", kDefaultTimeoutSeconds));
  const int64_t bytes = store.GetInt("web_image.cache_bytes", static_cast<int64_t>(kDefaultCapacityBytes));
  capacity_bytes_ = bytes > 0 ? static_cast<size_t>(bytes) : kDefaultCapacityBytes;
}

WebTextureCache::~WebTextureCache() {
  DisconnectPoll();
  for (Decoding& d : decoding_) {
    if (d.result.valid()) { d.result.wait(); }
  }
}

std::shared_ptr<const WebTextureFetch> WebTextureCache::Fetch(const std::string& url) {
  if (const auto it = cache_.find(url); it != cache_.end()) {
    order_.splice(order_.begin(), order_, it->second.order);
    return it->second.fetch;
  }
  if (const auto it = inflight_.find(url); it != inflight_.end()) { return it->second; }

  auto fetch = std::make_shared<WebTextureFetch>();
  fetch->url = url;
  inflight_[url] = fetch;
  eng::HttpRequest request;
  request.url = url;
  request.max_body_bytes = kMaxImageBytes;
  // A server that drips its answer would keep the fetch, and every loader waiting on it, open
  // for ever: the whole request has a limit.
  request.timeout_seconds = timeout_seconds_;
  std::weak_ptr<WebTextureFetch> weak = fetch;
  eng::HttpClient::Current().Send(std::move(request), [weak](const eng::HttpResponse& response) {
    const auto waiting = weak.lock();
    if (waiting == nullptr) {
      return;  // the cache was torn down and nobody waits any more
    }
    const std::string problem = TransferProblem(response, waiting->url);
    if (!problem.empty() || !HasInstance()) {
      Finish(waiting, problem.empty() ? waiting->url + ": the picture cache is gone" : problem);
      return;
    }
    Inst()->StartDecode(waiting, response.body);
  });
  return fetch;
}

void WebTextureCache::StartDecode(const std::shared_ptr<WebTextureFetch>& fetch, std::vector<uint8_t> body) {
  // The decode touches only its own copy of the body and the URL: never the cache or the fetch.
  std::string url = fetch->url;
  decoding_.push_back(
      {fetch, std::async(std::launch::async, [body = std::move(body), url = std::move(url)]() -> Decoded {
         Decoded out;
         try {
           // A GIF goes through the same decoder, which gives its first frame.
           const std::string source = url + (IsGif(body) ? " (GIF)" : "");
           eng::DecodedImage image =
               eng::DecodeImage(std::span<const uint8_t>(body), source, eng::kMaxWebImagePixels);
           out.texture =
               std::make_shared<eng::TextureAsset>(url, image.width, image.height, std::move(image.pixels));
         } catch (const std::exception& e) { out.error = e.what(); }
         return out;
       })});
  ConnectPoll();
}

void WebTextureCache::ConnectPoll() {
  eng::Engine* engine = eng::Engine::Current();
  if (engine == poll_engine_) { return; }
  DisconnectPoll();
  if (engine == nullptr) { return; }
  poll_engine_ = engine;
  poll_token_ = engine->onUpdate.Connect([this] { PollDecodes(); });
}

void WebTextureCache::DisconnectPoll() {
  // Only on the engine that is still current: a gone engine took its connections with it.
  if (poll_engine_ != nullptr && eng::Engine::Current() == poll_engine_) {
    poll_engine_->onUpdate.Disconnect(poll_token_);
  }
  poll_engine_ = nullptr;
  poll_token_ = 0;
}

void WebTextureCache::PollDecodes() {
  // Finished decodes are taken out first: Finish may start nothing, but loaders' code runs later.
  std::vector<Decoding> ready;
  for (auto it = decoding_.begin(); it != decoding_.end();) {
    if (it->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      ready.push_back(std::move(*it));
      it = decoding_.erase(it);
    } else {
      ++it;
    }
  }
  for (Decoding& d : ready) {
    Decoded out = d.result.get();
    d.fetch->texture = std::move(out.texture);
    Finish(d.fetch, out.error);
  }
}

void WebTextureCache::Finish(const std::shared_ptr<WebTextureFetch>& fetch, const std::string& error) {
  fetch->done = true;
  if (fetch->texture == nullptr) {
    fetch->error = error.empty() ? fetch->url + ": no picture in the answer" : error;
    LogW::Warning("Web image not shown: {0}", fetch->error);
  }
  if (!HasInstance()) { return; }
  WebTextureCache* self = Inst();
  const auto it = self->inflight_.find(fetch->url);
  if (it == self->inflight_.end() || it->second != fetch) {
    return;  // a fetch of an older cache
  }
  self->inflight_.erase(it);
  if (fetch->texture != nullptr) { self->Store(fetch); }
}

void WebTextureCache::Store(const std::shared_ptr<WebTextureFetch>& fetch) {
  order_.push_front(fetch->url);
  const size_t bytes = PixelBytes(*fetch->texture);
  cache_[fetch->url] = Entry{fetch, order_.begin(), bytes};
  bytes_ += bytes;
  Trim();
}

std::shared_ptr<eng::TextureAsset> WebTextureCache::Get(const std::string& url) const {
  const auto it = cache_.find(url);
  return it == cache_.end() ? nullptr : it->second.fetch->texture;
}

void WebTextureCache::SetCapacityBytes(size_t bytes) {
  capacity_bytes_ = bytes;
  Trim();
}

void WebTextureCache::SetTimeoutSeconds(double seconds) {
  timeout_seconds_ = seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}

void WebTextureCache::Trim() {
  while (bytes_ > capacity_bytes_ && cache_.size() > 1) {
    const auto it = cache_.find(order_.back());
    bytes_ -= it->second.bytes;
    cache_.erase(it);
    order_.pop_back();
  }
}

void WebTextureCache::Clear() {
  cache_.clear();
  order_.clear();
  bytes_ = 0;
}

}  // namespace game
