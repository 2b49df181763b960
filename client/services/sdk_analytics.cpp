// Analytics bridge: one event per dot, errors caught and logged.
#include "client/services/sdk_analytics.h"

#include <exception>
#include <utility>
#include <vector>

#include "client/core/msg_center.h"
#include "client/diagnostics/log_w.h"
#include "client/services/dot_events.h"
#include "client/services/service_backends.h"
#include "engine/platform/device_id.h"

namespace game {

// Forwards dot messages to the analytics backend as events. Creation reads the device id and
// registers one observer for the dots; each dot then runs through the short Send, which adds the
// id, into the full Send, which calls the backend. The destructor removes the observers, since
// they capture this object.
SDKAnalytics::~SDKAnalytics() {
  if (MsgCenter::HasInstance()) { RemoveDots(this); }
}

void SDKAnalytics::OnCreate() {
  Singleton<SDKAnalytics>::OnCreate();
  ServiceBackends::Inst();
  // Read before the dots are registered, so that the first event already carries the id.
  UID = eng::DeviceId::Get();
  RegisterDots(this, [this](const std::string& event) { Send(event); });
  LogW::Warning("Initializing Analytics Complete");
}

void SDKAnalytics::Send(const std::string& id) { Send(id, {{"uid", UID}}); }

void SDKAnalytics::Send(const std::string& id, const std::map<std::string, std::string>& data) {
  LogW::Warning("Sending Analytics:{0}", id);
  // An exception stops here, so a failing analytics call does not reach the code that sent the dot
  // message.
  try {
    std::vector<std::pair<std::string, std::string>> params;
    params.reserve(data.size());
    for (const auto& [name, value] : data) { params.emplace_back(name, value); }
    ServiceBackends::Inst()->Analytics()->LogEvent(id, params);
  } catch (const std::exception& e) {
    LogW::Error("SDKAnalytics: sending {0} failed: {1}", id, std::string(e.what()));
  } catch (...) { LogW::Error("SDKAnalytics: sending {0} failed", id); }
}

}  // namespace game
