// The actor state machine, keyed by AllNpcState, over the concrete controller class and the
// concrete actor record. The concrete constructor fills `states` once and switches to its
// default state. A switch asked while another runs (from an Enter or Exit) is ignored; once the
// record is gone or dead, the next switch empties the controller for good.
#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "client/battle/actor/abs_npc_state.h"
#include "client/battle/actor/all_npc_state.h"
#include "client/battle/actor/npc_interfaces.h"
#include "client/diagnostics/log_w.h"
#include "engine/anim/animator.h"

namespace game {

template <class TController, class TVo>
class NpcController : public INpcController {
 public:
  using State = AbsNpcState<TController>;

  explicit NpcController(int unique_id) : uniqueId(unique_id) {}
  NpcController(const NpcController&) = delete;
  NpcController& operator=(const NpcController&) = delete;
  // Every state lets go of its timers, observers and subscriptions, visited or dropped.
  ~NpcController() override {
    for (auto& [type, state] : states) {
      if (state) { state->ReleaseForDestroy(); }
    }
  }

  // The actor record; null once the manager no longer holds it.
  virtual TVo* GetVoData() = 0;
  // True when there is no current state object.
  virtual bool IsDispose() const { return _curStateInfo == nullptr; }

  // canSame false: a request for the current state is ignored.
  virtual void SwitchState(AllNpcState type, bool canSame) {
    if (isInChangeing || isDead_) { return; }
    isInChangeing = true;
    struct Mark {
      bool& flag;
      ~Mark() { flag = false; }
    } mark{isInChangeing};
    TVo* vo = GetVoData();
    if (vo == nullptr || vo->GetIsDeath()) {
      // A dead actor stops here: its current state is dropped without its exit (a death
      // state's own timers keep running) and every later request is ignored.
      _curStateInfo = nullptr;
      isDead_ = true;
      return;
    }
    if (!canSame && _curStateInfo != nullptr && type == curState) { return; }
    if (_curStateInfo != nullptr) { _curStateInfo->Exit(); }
    curState = type;
    auto it = states.find(type);
    _curStateInfo = it == states.end() ? nullptr : it->second.get();
    if (_curStateInfo == nullptr) {
      LogW::Warning("actor {0}: no state object for {1}", uniqueId, AllNpcStateName(type));
      return;
    }
    // A disposed state never enters again, so it does not become current either: otherwise the
    // next switch would run its exit a second time without an enter in between.
    if (_curStateInfo->isDispose) {
      _curStateInfo = nullptr;
      return;
    }
    _curStateInfo->Enter(static_cast<TController*>(this));
  }

  // Disposes the current state (its exit runs) and drops it.
  virtual void Dispose() {
    if (_curStateInfo == nullptr) { return; }
    State* cur = _curStateInfo;
    _curStateInfo = nullptr;
    cur->DisposeController();
  }

  // Only for the current state: the state's own PlayOnceAnim.
  virtual void PlayOnceAnim(AllNpcState state) {
    if (_curStateInfo != nullptr && state == curState) { _curStateInfo->PlayOnceAnim(); }
  }
  // Fires the animation trigger while there is a current state and an animation controller.
  virtual void PlayOnceAnim(std::string_view animName) {
    if (_curStateInfo == nullptr) { return; }
    if (eng::Animator* animator = GetCurController()) { animator->SetTrigger(animName); }
  }

  State* GetCurStateInfo() const { return _curStateInfo; }
  // True once a switch found the record gone or dead.
  bool IsStopped() const { return isDead_; }

  std::map<AllNpcState, std::unique_ptr<State>> states;  // filled once by the concrete class
  AllNpcState curState = AllNpcState::None;
  int uniqueId = 0;
  bool isInChangeing = false;

 protected:
  State* _curStateInfo = nullptr;  // one of states, or null

 private:
  bool isDead_ = false;
};

}  // namespace game
