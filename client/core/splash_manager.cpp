// The splash module: observes SPLASH_NATIVE_HIDE and reports the (absent) native call.
#include "client/core/splash_manager.h"

#include <exception>
#include <string>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"

namespace game {

namespace {
// The native layer's HideSplash; nothing to call in this build.
void HideNativeSplash() {}
}  // namespace

SplashManager::~SplashManager() {
  if (MsgCenter::HasInstance()) { MsgCenter::R(TypeMsgIds::SPLASH_NATIVE_HIDE, this); }
}

void SplashManager::OnCreate() {
  Singleton<SplashManager>::OnCreate();
  MsgCenter::A(TypeMsgIds::SPLASH_NATIVE_HIDE, this, this, &SplashManager::OnHideSplash, "OnHideSplash");
}

void SplashManager::OnHideSplash() {
  try {
    HideNativeSplash();
    LogW::Debug("SplashManager: no native splash layer, nothing to hide");
  } catch (const std::exception& e) { LogW::Error("Hide Splash Error:{0}", std::string(e.what())); }
}

}  // namespace game
