// The hot update's test screen: a scene component that draws, through the engine's debug GUI,
// a "Check upgrade" button (starts the version checker's CheckUpgrade on this component), the
// name of the status, a "Start Game" button (loads the scene "Game") and a frame counter.
// RegisterVersionTestScene() makes the scene "VersionTest", holding only this component.
#pragma once

#include <cstdint>
#include <memory>

#include "client/update/vo_upgrade.h"
#include "engine/servers/debug_gui.h"
#include "engine/task/routine_runner.h"

namespace game {

class VersionTest : public eng::RoutineRunner {
 public:
  VersionTest();
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // One pass of the test GUI.
  void OnGUI(eng::DebugGui& gui);

  std::shared_ptr<VOUpgrade> checkStatus;
  int64_t frame = 0;

 private:
  uint64_t gui_token_ = 0;
};

inline constexpr const char* kVersionTestScene = "VersionTest";

// Registers the scene "VersionTest": one object "VersionTest" carrying the component.
void RegisterVersionTestScene();

}  // namespace game
