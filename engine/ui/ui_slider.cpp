// Slider drag: the pointer's x inside the bar's full span picks the value.
#include "engine/ui/ui_slider.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {

void UISlider::HandleTouchBegin(EventContext& context) {
  UIProgressBar::HandleTouchBegin(context);
  FollowPointer(context.position);
}

void UISlider::HandleTouchMove(EventContext& context) {
  UIProgressBar::HandleTouchMove(context);
  FollowPointer(context.position);
}

// Worked example: with min 0, max 200, the bar at x 10 and a full width of 100, a pointer at local
// x 60 gives r = 0.5 and v = 100. Past either end r clamps to 0 or 1.
void UISlider::FollowPointer(Vec2 global) {
  UIObject* bar = GetChild("bar");
  if (bar == nullptr || barFullWidth() <= 0.0F) { return; }
  const Vec2 local = GlobalToLocal(global);
  const float r = std::clamp((local.x - bar->x()) / barFullWidth(), 0.0F, 1.0F);
  double v = min() + (max() - min()) * static_cast<double>(r);
  // Rounding comes before the comparison, so a drag that stays within one whole number emits
  // nothing.
  if (whole_numbers_) { v = std::round(v); }
  if (v == value()) { return; }
  SetValue(v);
  onChanged.Emit(*this);
}

void UISlider::Update() {
  UIProgressBar::Update();
  UIObject* grip = GetChild("grip");
  UIObject* bar = GetChild("bar");
  if (grip != nullptr && bar != nullptr) {
    // Half the grip's width is subtracted so that its middle, not its left edge, marks the value.
    grip->SetX(bar->x() + barFullWidth() * ratio() - grip->width() * 0.5F);
  }
}

void UISlider::Dispose() {
  if (isDisposed()) { return; }
  onChanged.Clear();
  UIProgressBar::Dispose();
}

}  // namespace eng::ui
