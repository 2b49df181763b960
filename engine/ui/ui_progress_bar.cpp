// Progress bar value and bar stretching. The bar's full size is taken when the bar is first
// found (after package construction), so later values never compound on a shrunk bar.
#include "engine/ui/ui_progress_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/tween/tween_manager.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_text_field.h"

namespace eng::ui {

void UIProgressBar::SetValue(double value) {
  // NaN or infinity would spread into the child's size, so it is dropped and the old value stays.
  // A finite value is stored unclamped; only ratio() limits it.
  if (!std::isfinite(value)) { return; }
  value_ = value;
  Update();
}

void UIProgressBar::SetMin(double min) {
  if (!std::isfinite(min)) { return; }
  min_ = min;
  Update();
}

void UIProgressBar::SetMax(double max) {
  if (!std::isfinite(max)) { return; }
  max_ = max;
  Update();
}

float UIProgressBar::ratio() const {
  const double span = max_ - min_;
  // Covers max equal to or below min, avoiding a division by zero. Otherwise 50 in 0..200 gives
  // 0.25.
  if (!(span > 0.0)) { return 0.0F; }
  return static_cast<float>(std::clamp((value_ - min_) / span, 0.0, 1.0));
}

tween::TweenPtr UIProgressBar::TweenValue(double value, float duration) {
  auto& manager = tween::TweenManager::Current();
  manager.Kill(this, false);
  // Read after Kill, so a new tween starts from where the bar stands now. From 20 to 80, k = 0.5
  // sets 50.
  const double from = value_;
  auto t = std::make_shared<tween::Tween>(0.0F, 1.0F, duration, [this, from, value](float k) {
    SetValue(from + (value - from) * static_cast<double>(k));
  });
  t->SetTarget(this).SetLifetime(weak_from_this());
  return manager.Add(t);
}

void UIProgressBar::CaptureParts() {
  UIObjectPtr bar = GetChildShared("bar");
  // Measures only when the child is a different object. A 200 wide bar at 25% is shrunk to 50;
  // measuring it again would make 50 the full width.
  if (bar != bar_.lock()) {
    bar_ = bar;
    bar_full_width_ = bar ? bar->width() : 0.0F;
  }
  UIObjectPtr bar_v = GetChildShared("bar_v");
  if (bar_v != bar_v_.lock()) {
    bar_v_ = bar_v;
    bar_full_height_ = bar_v ? bar_v->height() : 0.0F;
  }
}

void UIProgressBar::BindParts() {
  CaptureParts();
  Update();
}

void UIProgressBar::Update() {
  CaptureParts();
  const float r = ratio();
  if (auto bar = bar_.lock()) { bar->SetWidth(std::round(bar_full_width_ * r)); }
  if (auto bar_v = bar_v_.lock()) { bar_v->SetHeight(std::round(bar_full_height_ * r)); }
  // Rounded to the nearest whole percent: 0.256 shows "26%".
  const std::string percent = std::to_string(static_cast<int>(std::lround(r * 100.0F))) + "%";
  if (auto* field = GetChild<UITextField>("title")) {
    field->SetText(percent);
  } else if (auto* label = GetChild<UILabel>("title")) {
    label->SetTitle(percent);
  }
}

}  // namespace eng::ui
