// An opening animation popups may choose: the component starts just below the screen and
// rises to the top (y 0) in 0.7 s with a back-out ease.
#pragma once

#include "client/ui/popup_tween_animate.h"

namespace game {

class PoupuAnimateDownUp : public PopupTweenAnimate {
 protected:
  eng::tween::TweenPtr Start(eng::ui::UIComponent& com) override;
};

}  // namespace game
