// Connection to the engine's post-update hook.
#include "engine/anim/post_update_link.h"

#include "engine/core/engine.h"

namespace eng {

// With no current engine, fn is dropped and the link stays unconnected, so a later call can try
// again.
void PostUpdateLink::Connect(std::function<void()> fn) {
  if (engine_ != nullptr) { return; }
  engine_ = Engine::Current();
  if (engine_ != nullptr) { token_ = engine_->onPostUpdate.Connect(std::move(fn)); }
}

void PostUpdateLink::Disconnect() {
  // The destructor may follow an earlier Disconnect, so repeats must do nothing.
  if (engine_ == nullptr) { return; }
  engine_->onPostUpdate.Disconnect(token_);
  engine_ = nullptr;
  token_ = 0;
}

}  // namespace eng
