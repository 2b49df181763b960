// What every tween-driven popup animation shares: it holds the popup and its component while a
// single tween runs, kills that tween when restarted or destroyed (the tween's callback points at
// this object), and hands the completion on once the tween ends.
#pragma once

#include "client/ui/i_popup.h"
#include "engine/tween/tween.h"

namespace game {

class PopupTweenAnimate : public IPopupAnimate {
 public:
  ~PopupTweenAnimate() override;
  IPopup* Popup() const override { return popup_; }
  void Reset(IPopup* popup, Complete complete) override;
  void Finish() override;

 protected:
  // Puts com at the animation's start and returns the tween that plays it.
  virtual eng::tween::TweenPtr Start(eng::ui::UIComponent& com) = 0;
  // Runs when the tween ends, before the completion, if the component is still there.
  virtual void OnEnd(eng::ui::UIComponent& /*com*/) {}

 private:
  IPopup* popup_ = nullptr;
  eng::ui::UIComponentPtr com_;
  eng::tween::TweenPtr tween_;
};

}  // namespace game
