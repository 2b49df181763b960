// The base of actor states over their controller class. A state object is made once per
// controller and entered many times; whatever it starts in a visit (subscriptions in
// listDisposes, its own timers, message observers) ends on every exit. A disposed state never
// enters again.
#pragma once

#include <utility>
#include <vector>

#include "client/battle/actor/npc_interfaces.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/rx/disposable.h"

namespace game {

template <class TController>
class AbsNpcState : public INpcState {
 public:
  AbsNpcState() = default;
  AbsNpcState(const AbsNpcState&) = delete;
  AbsNpcState& operator=(const AbsNpcState&) = delete;
  ~AbsNpcState() override { DisposeList(); }

  // Hides the effect object, ends this visit's subscriptions, then StopSchedule, ClearMsg,
  // OnExit.
  virtual void Exit() {
    if (eng::GameObject* effect = effectTrans.Get()) { effect->SetActive(false); }
    DisposeList();
    StopSchedule();
    ClearMsg();
    OnExit();
  }
  // Remembers the controller, then StopSchedule, InitMsg, OnEnter; nothing once disposed.
  virtual void Enter(TController* controller) {
    if (isDispose) { return; }
    npcController = controller;
    StopSchedule();
    InitMsg();
    OnEnter();
  }
  virtual void OnEnter() {}
  virtual void OnExit() {}
  // Cancels the state's own timers with the schedule manager.
  virtual void StopSchedule() {}
  virtual void PlayOnceAnim() {}
  virtual void InitMsg() {}
  virtual void ClearMsg() {}

  // Marks the state disposed, then exits it.
  void DisposeController() {
    isDispose = true;
    Exit();
  }

  // The owning controller is going away: timers, observers and subscriptions end without the
  // exit hooks (they would talk to a controller that is being destroyed).
  void ReleaseForDestroy() {
    isDispose = true;
    DisposeList();
    StopSchedule();
    ClearMsg();
  }

  TController* npcController = nullptr;  // set on each enter; the controller owns this state
  bool isDispose = false;
  float defaultAnimLength = -1.0F;
  eng::Handle<eng::GameObject> effectTrans;  // optional, hidden on exit
  std::vector<eng::rx::Disposable> listDisposes;

 protected:
  // Disposes in list order; a Dispose that adds to the list does not disturb the loop.
  void DisposeList() {
    auto list = std::move(listDisposes);
    listDisposes.clear();
    for (auto& d : list) {
      if (d) { d->Dispose(); }
    }
  }
};

}  // namespace game
