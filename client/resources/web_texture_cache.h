// Pictures fetched from the web for the UI's loaders, kept by URL: one GET per URL however many
// loaders ask at once, the decoded image cached for later loaders (newest use kept, oldest
// dropped past the capacity), failures not cached so the next ask tries again. Main thread only.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "client/core/singleton.h"

namespace eng {
class TextureAsset;
}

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

  // A cached picture comes back done at once; a URL already being fetched gives that fetch;
  // otherwise a GET starts. The fetch is done in a later frame (decoded on the main thread).
  std::shared_ptr<const WebTextureFetch> Fetch(const std::string& url);
  // The cached picture of url, or null (no request started).
  std::shared_ptr<eng::TextureAsset> Get(const std::string& url) const;

  size_t Count() const { return cache_.size(); }
  size_t InFlightCount() const { return inflight_.size(); }
  size_t capacity() const { return capacity_; }
  // Pictures kept at most (at least 1); the least recently asked go first.
  void SetCapacity(size_t capacity);
  // Forgets every cached picture; loaders that show one keep it. Fetches in flight go on.
  void Clear();

 private:
  struct Entry {
    std::shared_ptr<const WebTextureFetch> fetch;
    std::list<std::string>::iterator order;
  };
  static void Finish(const std::shared_ptr<WebTextureFetch>& fetch, const std::string& error);
  void Store(const std::shared_ptr<WebTextureFetch>& fetch);
  void Trim();

  std::unordered_map<std::string, Entry> cache_;
  std::list<std::string> order_;  // most recently asked first
  std::unordered_map<std::string, std::shared_ptr<WebTextureFetch>> inflight_;
  size_t capacity_ = 64;
};

}  // namespace game
