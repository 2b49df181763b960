// The client's entry component and the one way to boot the client: BootClient() creates the
// entry object "Game" with the Game component, exactly as the app and the test harness do.
// The module framework then initialises its modules and GameManager, and starts the game.
#pragma once

#include <vector>

#include "engine/app/game_base.h"
#include "engine/app/module.h"
#include "engine/task/routine.h"

namespace game {

class Game : public eng::GameBase {
 public:
  // The framework's own modules, then GameManager (owned by the singleton registry).
  std::vector<eng::IModule*> CreateModules() override;
  eng::Routine OnBeforeInit() override;
  // Waits one frame, then raises GAME_START with "try game start!".
  eng::Routine OnGameStart() override;

  // Raises GAME_PAUSE with the flag and sets the Application pause reason.
  void OnApplicationPause(bool paused) override;
  // Raises GAME_STOP.
  void OnApplicationQuit() override;
};

// Registers what the client's content relies on before anything loads: the engine's
// component kinds for prefabs and the UI toolkit's package hooks. Idempotent.
void RegisterClientServices();

// Registers the client services, then creates the entry object in the current engine's
// world; returns its Game component.
Game* BootClient();

}  // namespace game
