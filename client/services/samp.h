// A scene component that starts the attribution service and the social service by itself
// when its scene object is made: the attribution start-up calls and an "af_open" event, then
// the social service activated (initialised first when needed). On every resume from an
// application pause the social service is activated again. Scene content decides whether a
// scene carries it (component kind "Samp"); with SDKAppsFlyer running too, the attribution
// service is started twice and "af_open" is sent twice.
#pragma once

#include "engine/core/component.h"

namespace game {

class Samp : public eng::Component {
 public:
  std::string TypeName() const override { return "Samp"; }
  void Awake() override;
  void OnApplicationPause(bool paused) override;
};

// Registers the services' component kinds (Samp) for prefabs and scenes.
void RegisterServiceComponents();

}  // namespace game
