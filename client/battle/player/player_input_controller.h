// Samples the primary touch on the physics step, at most every second frame and never while
// the game is paused: an accepted touch (outside the HUD's no-touch area) fires once per
// weapon cycle; a lifted finger brings an attacking player down. Lives on its own scene object.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/rx/disposable.h"

namespace game {

class PlayerInputController : public eng::Component {
 public:
  void Start() override;
  void OnDestroy() override;
  // One sample of the touch.
  void RxRefresh();
  // Ends the sampling, clears the flag and switches the object off.
  void Dispose();

  std::vector<eng::rx::Disposable> listDisposes;
  bool isNowCanAttak = false;
  float atkTimer = 0.0F;

 private:
  void DisposeList();
};

}  // namespace game
