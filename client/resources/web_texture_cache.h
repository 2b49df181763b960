// Pictures fetched from the web for the UI's loaders, kept by URL: one GET per URL however many
// loaders ask at once, the decoded image cached for later loaders (newest use kept, oldest
// dropped once the cached pixels pass the byte budget), failures not cached so the next ask
// tries again. Requests have an overall time limit; answers are decoded off the main thread
// under the web pictures' pixel budget. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/core/singleton.h"

namespace eng {
class Engine;
class TextureAsset;
}  // namespace eng

namespace game {

// One URL's fetch, shared by every loader that waits for it.
struct WebTextureFetch {
  std::string url;
  bool done = false;
  std::shared_ptr<eng::TextureAsset> texture;  // set on success
  std::string error;                           // set on failure: names the URL and the cause
};

class WebTextureCache : public Singleton<WebTextureCache> {
 public:
  // Largest body accepted for one picture; larger answers fail.
  static constexpr size_t kMaxImageBytes = size_t{16} << 20;
  // Decoded pixels kept at most by default (64 MiB); the least recently asked go first.
  static constexpr size_t kDefaultCapacityBytes = size_t{64} << 20;
  // Overall limit of one request by default: a server that drips its answer fails then.
  static constexpr double kDefaultTimeoutSeconds = 20;

  // Limits from the settings: web_image.timeout_seconds, web_image.cache_bytes.
  WebTextureCache();
  WebTextureCache(const WebTextureCache&) = delete;
  WebTextureCache& operator=(const WebTextureCache&) = delete;
  // Waits for decodes still running (they touch nothing of the cache's).
  ~WebTextureCache() override;

  // A cached picture comes back done at once; a URL already being fetched gives that fetch;
  // otherwise a GET starts. The fetch is done in a later frame.
  std::shared_ptr<const WebTextureFetch> Fetch(const std::string& url);
  // The cached picture of url, or null (no request started).
  std::shared_ptr<eng::TextureAsset> Get(const std::string& url) const;

  size_t Count() const { return cache_.size(); }
  size_t InFlightCount() const { return inflight_.size(); }
  // Decoded bytes of the cached pictures.
  size_t Bytes() const { return bytes_; }
  size_t capacityBytes() const { return capacity_bytes_; }
  // Bytes of pixels kept at most; the newest picture is kept even when it alone is larger.
  void SetCapacityBytes(size_t bytes);
  double timeoutSeconds() const { return timeout_seconds_; }
  // Overall limit of requests started afterwards (> 0).
  void SetTimeoutSeconds(double seconds);
  // Forgets every cached picture; loaders that show one keep it. Fetches in flight go on.
  void Clear();

 private:
  struct Entry {
    std::shared_ptr<const WebTextureFetch> fetch;
    std::list<std::string>::iterator order;
    size_t bytes = 0;
  };
  struct Decoded {
    std::shared_ptr<eng::TextureAsset> texture;
    std::string error;
  };
  struct Decoding {
    std::shared_ptr<WebTextureFetch> fetch;
    std::future<Decoded> result;
  };
  static void Finish(const std::shared_ptr<WebTextureFetch>& fetch, const std::string& error);
  void StartDecode(const std::shared_ptr<WebTextureFetch>& fetch, std::vector<uint8_t> body);
  // Main thread, each frame while decodes run: hands finished ones over.
  void PollDecodes();
  void ConnectPoll();
  void DisconnectPoll();
  void Store(const std::shared_ptr<WebTextureFetch>& fetch);
  void Trim();

  std::unordered_map<std::string, Entry> cache_;
  std::list<std::string> order_;  // most recently asked first
  std::unordered_map<std::string, std::shared_ptr<WebTextureFetch>> inflight_;
  std::vector<Decoding> decoding_;
  size_t bytes_ = 0;
  size_t capacity_bytes_ = kDefaultCapacityBytes;
  double timeout_seconds_ = kDefaultTimeoutSeconds;
  eng::Engine* poll_engine_ = nullptr;
  std::uint64_t poll_token_ = 0;
};

}  // namespace game
