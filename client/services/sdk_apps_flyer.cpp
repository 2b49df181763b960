// Attribution bridge: start-up calls, then one event per dot.
#include "client/services/sdk_apps_flyer.h"

#include "client/core/msg_center.h"
#include "client/diagnostics/log_w.h"
#include "client/services/dot_events.h"
#include "client/services/service_backends.h"
#include "engine/platform/device_id.h"

namespace game {

SDKAppsFlyer::~SDKAppsFlyer() {
  if (MsgCenter::HasInstance()) { RemoveDots(this); }
}

void SDKAppsFlyer::OnCreate() {
  Singleton<SDKAppsFlyer>::OnCreate();
  ServiceBackends* services = ServiceBackends::Inst();
  PACKAGE_NAME = services->Settings().packageName;
  std::string problem;
  UID = eng::DeviceId::Get(&problem);
  if (!problem.empty()) { LogW::Warning("SDKAppsFlyer: {0}", problem); }
  DEV_KEY = services->Settings().devKey;
  // The key's shape is checked so a wrong paste is noticed; its text is never logged.
  if (DEV_KEY.empty()) {
    LogW::Info("SDKAppsFlyer: services.attribution.dev_key is not set; the service is started without a key");
  } else if (!ServiceSettings::IsDevKey(DEV_KEY)) {
    LogW::Warning(
        "SDKAppsFlyer: services.attribution.dev_key is not 22 letters and digits (it has {0} characters)",
        DEV_KEY.size());
  }

  IAttributionBackend* backend = services->Attribution();
  backend->SetDeveloperKey(DEV_KEY);
  backend->SetAppId(PACKAGE_NAME);
  backend->Init(DEV_KEY, kCallbackReceiver);
  LogW::Info("SDKAppsFlyer: attribution initialised, uid {0}, package {1}", UID, PACKAGE_NAME);
  backend->TrackAppLaunch();
  RegisterDots(this, [this](const std::string& event) { Send(event); });
}

void SDKAppsFlyer::Send(const std::string& id) { Send(id, {{"uid", UID}}); }

void SDKAppsFlyer::Send(const std::string& id, const std::map<std::string, std::string>& data) {
  LogW::Warning("Sending AppsFlyer:{0}", id);
  // Attribution calls go without checks; the backend is ours and never throws.
  ServiceBackends::Inst()->Attribution()->TrackEvent(id, data);
}

}  // namespace game
