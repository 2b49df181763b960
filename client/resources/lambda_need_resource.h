// A requester made of two optional callbacks. With neither it only triggers a load (effect
// templates are preloaded this way).
#pragma once

#include <functional>

#include "client/resources/i_need_resource.h"

namespace game {

class LambdaNeedResource : public INeedResource {
 public:
  using Callback = std::function<void(IResLoadMsg& msg)>;
  explicit LambdaNeedResource(Callback onLoaded = {}, Callback onError = {})
      : onLoaded_(std::move(onLoaded)), onError_(std::move(onError)) {}

  void OnLoaded(IResLoadMsg& msg) override {
    if (onLoaded_) { onLoaded_(msg); }
  }
  void OnError(IResLoadMsg& msg) override {
    if (onError_) { onError_(msg); }
  }

 private:
  Callback onLoaded_;
  Callback onError_;
};

}  // namespace game
