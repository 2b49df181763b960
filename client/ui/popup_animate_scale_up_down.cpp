// Scale-up opening animation.
#include "client/ui/popup_animate_scale_up_down.h"

#include "engine/ui/ui_tweens.h"

namespace game {

// Pairs two steps around the tween: Start moves the pivot to the middle so the growth spreads
// evenly, and OnEnd puts it back at the corner.
eng::tween::TweenPtr PopupAnimateScaleUpDown::Start(eng::ui::UIComponent& com) {
  com.SetScale(0.7F, 0.7F);
  auto tween = eng::ui::TweenScale(com, {1.0F, 1.0F}, 0.2F);
  tween->SetEase(eng::tween::Ease::BackOut);
  com.SetPivot(0.5F, 0.5F);
  return tween;
}

void PopupAnimateScaleUpDown::OnEnd(eng::ui::UIComponent& com) { com.SetPivot(0.0F, 0.0F); }

}  // namespace game
