// The default opening animation of every popup: the component grows from 0.7 to full size
// around its middle in 0.2 s with a back-out ease (a slight overshoot), then its pivot goes
// back to the top-left corner.
#pragma once

#include "client/ui/i_popup.h"
#include "engine/tween/tween.h"

namespace game {

class PopupAnimateScaleUpDown : public IPopupAnimate {
 public:
  ~PopupAnimateScaleUpDown() override;
  IPopup* Popup() const override { return popup_; }
  void Reset(IPopup* popup, Complete complete) override;
  void Finish() override;

 private:
  IPopup* popup_ = nullptr;
  eng::ui::UIComponentPtr com_;
  eng::tween::TweenPtr tween_;
};

}  // namespace game
