// The base of enemy states that time a scripted action. The count of seconds spent in the
// current action lives on the controller and is reset only by the action list when it starts
// a new action, so leaving and re-entering a timed state within one action continues it.
// TController provides: actionData (pointer-like, null when there is no current action, with
// keep_time in seconds), float curStateHasKeepTime, and actionDictController (pointer-like,
// with HandNextAction()).
#pragma once

#include "client/battle/actor/abs_npc_state.h"
#include "client/core/const.h"
#include "engine/core/engine.h"
#include "engine/rx/frame_sources.h"
#include "engine/rx/observable.h"

namespace game {

template <class TController>
class AbsEnemyState : public AbsNpcState<TController> {
 public:
  // An action whose time is already used up (duration 0) asks for the next action and skips
  // this state's own enter work; the controller ignores the switch that asks for, because this
  // switch is still running, so the actor stays here without a timer.
  void Enter(TController* controller) override {
    if (this->isDispose) { return; }
    this->npcController = controller;
    if (controller->actionData && controller->curStateHasKeepTime >= controller->actionData->keep_time) {
      controller->actionDictController->HandNextAction();
      return;
    }
    // The stream holds no state of its own (each subscription gets its own), so it is built
    // once and subscribed on every entry.
    static const eng::rx::Observable<int64_t> unpaused_steps =
        eng::rx::EveryFixedUpdate().Where([](int64_t) { return !Const::IsPause(); }).SampleFrame(1);
    this->listDisposes.push_back(unpaused_steps.Subscribe([this](int64_t) { RxRefresh(); }));
    this->InitMsg();
    this->OnEnter();
  }

  // One physics step more in the current action; the next action once its time is reached.
  virtual void RxRefresh() {
    TController* c = this->npcController;
    if (c == nullptr) { return; }
    c->curStateHasKeepTime += eng::Engine::Get().time().fixedDeltaTime;
    if (c->actionData && c->curStateHasKeepTime >= c->actionData->keep_time) {
      c->actionDictController->HandNextAction();
    }
  }
};

}  // namespace game
