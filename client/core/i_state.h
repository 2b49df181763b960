// The interface of every state of a state machine (game states, upgrade states). A state's
// text form in the switch log lines is its class name.
#pragma once

#include <any>
#include <string>

namespace game {

class IState {
 public:
  virtual ~IState() = default;
  // param: any value, or empty.
  virtual void Enter(std::any param) = 0;
  virtual void Exit() = 0;
  // The class name without namespace, e.g. "StateGameLobby".
  virtual std::string ToString() const;
};

}  // namespace game
