// The keyed state machine as a lazily created module singleton (Inst, OnCreate, PreInit).
// The upgrade flow's manager is one.
#pragma once

#include "client/core/bo_state.h"
#include "client/core/singleton.h"

namespace game {

template <class T, class TEnum, class TState = IState>
class SingletonBOState : public Singleton<T>, public BOState<TEnum, TState> {};

}  // namespace game
