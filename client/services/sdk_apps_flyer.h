// The attribution bridge: initialises the attribution service at creation and turns every
// DOT_* message into an event of the same name for it, each carrying only {"uid": UID}.
// It never talks back to the game and never releases its observers while the client runs.
#pragma once

#include <map>
#include <string>

#include "client/core/singleton.h"

namespace game {

class SDKAppsFlyer : public Singleton<SDKAppsFlyer> {
 public:
  // The developer key (22 letters and digits) comes from the settings store
  // ("services.attribution.dev_key"). It is handed to the service only: never logged, and the
  // event file records its length.
  static inline std::string DEV_KEY;
  static inline std::string PACKAGE_NAME;  // the application identifier, read at creation
  static inline std::string UID;           // the device's unique id, read at creation
  // The object that receives the service's callbacks.
  static constexpr const char* kCallbackReceiver = "SDKAppsFlyer";

  ~SDKAppsFlyer() override;
  void OnCreate() override;

  void Send(const std::string& id);
  void Send(const std::string& id, const std::map<std::string, std::string>& data);
};

}  // namespace game
