// The entry component of a game. On Awake it keeps its object across scene loads, becomes
// GameBase::Instance(), adds a RoutineRunner to its object and runs the start-up routine:
// OnBeforeInit(), then each module of CreateModules() in list order (each Init routine ends
// before the next starts), then OnGameStart(). An exception out of one of them is logged and
// start-up goes on with the next.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/app/module.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/task/routine.h"
#include "engine/task/routine_runner.h"

namespace eng {

class GameBase : public Component {
 public:
  enum class StartupPhase { NotStarted, BeforeInit, InitModules, GameStart, Running };

  GameBase() = default;
  ~GameBase() override;

  // The live entry component, or null. A second entry while one lives logs an error and does
  // not start up, so modules are never initialised twice.
  static GameBase* Instance();

  void Awake() override;
  void OnDestroy() override;

  // The framework's own modules (none yet); games append theirs. Non-owning: modules are
  // owned elsewhere (the singleton registry) and must outlive start-up.
  virtual std::vector<IModule*> CreateModules();
  // Runs before any module is initialised; ends at once unless overridden.
  virtual Routine OnBeforeInit();
  // Runs after every module's Init has ended; ends at once unless overridden.
  virtual Routine OnGameStart();

  StartupPhase Phase() const { return phase_; }
  // The module being initialised during InitModules, else null.
  IModule* CurrentModule() const { return current_module_; }
  const std::vector<IModule*>& Modules() const { return modules_; }
  // The runner on the entry object (null before Awake or once it is gone).
  RoutineRunner* Runner() const { return runner_.Get(); }

 private:
  Routine StartUp();
  // Steps inner like a nested routine, but logs an exception out of it (naming what) and ends
  // instead of ending the whole start-up.
  static Routine Guarded(Routine inner, std::string what);

  StartupPhase phase_ = StartupPhase::NotStarted;
  std::vector<IModule*> modules_;
  IModule* current_module_ = nullptr;
  Handle<RoutineRunner> runner_;
  RoutineHandle startup_;
};

// Creates a root object named name in the current engine's world with the entry component
// TGame on it; start-up begins at once (Awake).
template <class TGame, class... Args>
TGame* Boot(std::string name = "Game", Args&&... args) {
  GameObject* entry = GameObject::Create(std::move(name));
  return entry->AddComponent<TGame>(std::forward<Args>(args)...);
}

}  // namespace eng
