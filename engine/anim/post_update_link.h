// A component's connection to the engine's post-update hook, where animation advances: made
// in OnEnable, cut in OnDisable/OnDestroy and, as a safety net, when the link goes away.
#pragma once

#include <cstdint>
#include <functional>

namespace eng {

class Engine;

class PostUpdateLink {
 public:
  PostUpdateLink() = default;
  PostUpdateLink(const PostUpdateLink&) = delete;
  PostUpdateLink& operator=(const PostUpdateLink&) = delete;
  ~PostUpdateLink() { Disconnect(); }

  // Connects fn to the current engine's onPostUpdate (once; a second call is ignored).
  void Connect(std::function<void()> fn);
  void Disconnect();
  bool connected() const { return engine_ != nullptr; }
  // The engine connected to; null when not connected.
  Engine* engine() const { return engine_; }

 private:
  Engine* engine_ = nullptr;
  uint64_t token_ = 0;
};

}  // namespace eng
