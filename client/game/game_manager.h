// The top-level game state machine and the client's module of the start-up framework.
// Init builds the four states and observes GAME_START; GAME_START enters Init. The states are
// owned here, created once and kept for the whole run; there is one current state at a time.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "client/core/i_state.h"
#include "client/core/singleton.h"
#include "client/game/type_state_game.h"
#include "engine/app/module.h"
#include "engine/task/routine.h"

namespace game {

class GameManager : public Singleton<GameManager>, public eng::IModule {
 public:
  ~GameManager() override;
  // Makes the message center first, so it outlives this module and the states, which remove
  // their handlers as they go.
  void OnCreate() override;

  // The framework's initialisation task; finishes in its first step.
  eng::Routine Init() override;
  std::string ModuleName() const override { return "GameManager"; }

  void InitStates();
  void InitMsgs();
  void ClearMsgs();

  // Exits the current state (if any), then enters the state under type. Re-entering the
  // current state runs its Exit, then its Enter. An unregistered key logs an error and
  // changes nothing.
  void SwitchState(TypeStateGame type, std::any param = {});
  // Handler of GAME_START.
  void OnGameStart(const std::string& text);

  double InitProgress() const { return initProgress; }
  IState* StateCurrent() const { return stateCurrent; }
  std::optional<TypeStateGame> CurrentType() const { return current_type_; }
  IState* GetState(TypeStateGame type) const;

  // Music-table id of the background music a state started last; -1 for none.
  int LastBgAudioIndex = -1;

 private:
  double initProgress = 0.0;
  std::map<TypeStateGame, std::unique_ptr<IState>> states;
  IState* stateCurrent = nullptr;  // none before the first switch
  std::optional<TypeStateGame> current_type_;
};

}  // namespace game
