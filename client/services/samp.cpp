// The scene-side start of the attribution and social services.
#include "client/services/samp.h"

#include "client/diagnostics/log_w.h"
#include "client/services/sdk_apps_flyer.h"
#include "client/services/service_backends.h"
#include "engine/assets/component_registry.h"
#include "engine/platform/device_id.h"

namespace game {

// Runs the start-up calls of the attribution and social backends from a scene component. Awake
// takes the key and package name from the service settings and sets both before Init; the launch
// call and the first event follow. Awake and a resume treat the social service alike: activate it
// when it is initialised, otherwise initialise it and activate from the callback.
void Samp::Awake() {
  ServiceBackends* services = ServiceBackends::Inst();
  const std::string key = services->Settings().devKey;
  const std::string app_id = services->Settings().packageName;
  IAttributionBackend* attribution = services->Attribution();
  attribution->SetDeveloperKey(key);
  attribution->SetAppId(app_id);
  attribution->Init(key, SDKAppsFlyer::kCallbackReceiver);
  attribution->TrackAppLaunch();
  attribution->TrackEvent("af_open", {{"uid", eng::DeviceId::Get()}});

  ISocialBackend* social = services->Social();
  if (social->IsInitialized()) {
    social->ActivateApp();
  } else {
    // Only the backend pointer is captured, not this component, so a callback that comes late does
    // not depend on the scene object still being there.
    social->Init([social] {
      social->ActivateApp();
      LogW::Warning("Facebook Initialized:{0}", social->IsInitialized());
    });
  }
}

void Samp::OnApplicationPause(bool paused) {
  if (paused) { return; }
  ISocialBackend* social = ServiceBackends::Inst()->Social();
  if (social->IsInitialized()) {
    social->ActivateApp();
  } else {
    social->Init([social] { social->ActivateApp(); });
  }
}

void RegisterServiceComponents() { eng::ComponentRegistry::Register<Samp>("Samp"); }

}  // namespace game
