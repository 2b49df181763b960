// Rise-from-below opening animation.
#include "client/ui/poupu_animate_down_up.h"

#include "engine/ui/ui_root.h"
#include "engine/ui/ui_tweens.h"

namespace game {

// Starts the component one root height down and tweens y to 0. Setting x to 0 overrides any
// centring done before the animation.
eng::tween::TweenPtr PoupuAnimateDownUp::Start(eng::ui::UIComponent& com) {
  com.SetXY(0.0F, eng::ui::UIRoot::Inst().height());
  auto tween = eng::ui::TweenMoveY(com, 0.0F, 0.7F);
  tween->SetEase(eng::tween::Ease::BackOut);
  return tween;
}

}  // namespace game
