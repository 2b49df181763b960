// The analytics bridge: turns every DOT_* message into an analytics event of the same name,
// each carrying only {"uid": UID}. A failing call is logged as an error and not retried.
#pragma once

#include <map>
#include <string>

#include "client/core/singleton.h"

namespace game {

class SDKAnalytics : public Singleton<SDKAnalytics> {
 public:
  static inline std::string UID;  // the device's unique id, read at creation (empty before)

  ~SDKAnalytics() override;
  void OnCreate() override;

  void Send(const std::string& id);
  void Send(const std::string& id, const std::map<std::string, std::string>& data);
};

}  // namespace game
