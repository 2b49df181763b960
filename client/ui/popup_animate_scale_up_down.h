// The default opening animation of every popup: the component grows from 0.7 to full size
// around its middle in 0.2 s with a back-out ease (a slight overshoot), then its pivot goes
// back to the top-left corner.
#pragma once

#include "client/ui/popup_tween_animate.h"

namespace game {

class PopupAnimateScaleUpDown : public PopupTweenAnimate {
 protected:
  eng::tween::TweenPtr Start(eng::ui::UIComponent& com) override;
  void OnEnd(eng::ui::UIComponent& com) override;
};

}  // namespace game
