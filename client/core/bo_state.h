// A generic keyed state machine: a map from a key enumeration to owned state objects and the
// one current state. Unlike the game manager's machine it enters the new state before it
// writes the Enter line. A switch to a key without a state is refused with an error.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "client/core/i_state.h"
#include "client/diagnostics/log_w.h"

namespace game {

template <class TEnum, class TState = IState>
class BOState {
 public:
  virtual ~BOState() = default;

  // Registers (or replaces) the state under key; the machine owns it.
  TState* AddState(TEnum key, std::unique_ptr<TState> state) {
    TState* raw = state.get();
    states[key] = std::move(state);
    return raw;
  }

  void SwitchState(TEnum type, std::any param = {}) {
    auto it = states.find(type);
    if (it == states.end() || !it->second) {
      LogW::Error("SwitchState: no state registered under key {0}",
                  static_cast<long long>(ToUnderlying(type)));
      return;
    }
    if (stateCurrent != nullptr) {
      stateCurrent->Exit();
      LogW::Info("------- {0} ---------- Exit", stateCurrent->ToString());
    }
    TState* next = it->second.get();
    stateCurrent = next;
    next->Enter(std::move(param));
    LogW::Info("------- {0} ---------- Enter", next->ToString());
  }

  TState* StateCurrent() const { return stateCurrent; }
  TState* GetState(TEnum key) const {
    auto it = states.find(key);
    return it == states.end() ? nullptr : it->second.get();
  }

 protected:
  static auto ToUnderlying(TEnum v) { return static_cast<std::underlying_type_t<TEnum>>(v); }

  std::map<TEnum, std::unique_ptr<TState>> states;
  TState* stateCurrent = nullptr;  // none before the first switch
};

}  // namespace game
