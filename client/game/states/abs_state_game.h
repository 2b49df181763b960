// Base of the four top-level game states: one-time initialisation on the first entry, the
// state's full-screen view, its background music and the switch request forwarded to
// GameManager. AbsStateGameView<TView> adds the typed view made by the base InitOnlyOnce.
#pragma once

#include <any>

#include "client/core/i_state.h"
#include "client/game/type_state_game.h"
#include "client/ui/i_view.h"
#include "client/ui/view_manager.h"

namespace game {

// Marker of the top-level game states.
class IStateGame {
 public:
  virtual ~IStateGame() = default;
};

class AbsStateGame : public IState, public IStateGame {
 public:
  // Makes the state's view (CreateStateView); overrides call the base.
  virtual void InitOnlyOnce();
  // Runs InitOnlyOnce on the first entry only, then ResetBgm.
  void Enter(std::any param) override;
  void Exit() override {}
  // Plays bgAudioIndex as music unless it is -1 or already the one GameManager played last.
  virtual void ResetBgm();
  // Stops and disposes the music when the state has its own.
  virtual void ClearBgm();
  // Asks GameManager to switch, with no parameter.
  virtual void SwitchState(TypeStateGame state);

  // Nothing while the state has no view.
  void ShowView();
  void HideView();

  IView* view = nullptr;  // owned by ViewManager, lives for the run; null before InitOnlyOnce
  int bgAudioIndex = -1;  // -1: no music of its own
  bool initedOnlyOnce = false;

 protected:
  // The view the first entry makes; none by default.
  virtual IView* CreateStateView() { return nullptr; }
};

// A state whose view is a TView, created once through ViewManager.
template <class TView>
class AbsStateGameView : public AbsStateGame {
 public:
  TView* View() const { return static_cast<TView*>(view); }

 protected:
  IView* CreateStateView() override { return ViewManager::Inst()->CreateView<TView>(); }
};

}  // namespace game
