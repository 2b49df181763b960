// Hides the native splash screen when SPLASH_NATIVE_HIDE arrives. This client has no native
// application layer, so the hide itself is a no-op; a failure would be logged and ignored.
#pragma once

#include "client/core/singleton.h"

namespace game {

class SplashManager : public Singleton<SplashManager> {
 public:
  ~SplashManager() override;
  void OnCreate() override;
  // Handler of SPLASH_NATIVE_HIDE.
  void OnHideSplash();
};

}  // namespace game
