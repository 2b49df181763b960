// An opening animation popups may choose: the component starts just below the screen and
// rises to the top (y 0) in 0.7 s with a back-out ease.
#pragma once

#include "client/ui/i_popup.h"
#include "engine/tween/tween.h"

namespace game {

class PoupuAnimateDownUp : public IPopupAnimate {
 public:
  ~PoupuAnimateDownUp() override;
  IPopup* Popup() const override { return popup_; }
  void Reset(IPopup* popup, Complete complete) override;
  void Finish() override;

 private:
  IPopup* popup_ = nullptr;
  eng::ui::UIComponentPtr com_;
  eng::tween::TweenPtr tween_;
};

}  // namespace game
