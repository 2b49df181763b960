// A progress bar: a value between min and max (0..100 by default) stretches its "bar" child
// across the bar's full width (or "bar_v" across its full height) and writes the percentage
// into a "title" child when there is one.
#pragma once

#include "engine/tween/tween.h"
#include "engine/ui/ui_component.h"

namespace eng::ui {

class UIProgressBar : public UIComponent {
 public:
  double value() const { return value_; }
  void SetValue(double value);
  double min() const { return min_; }
  void SetMin(double min);
  double max() const { return max_; }
  void SetMax(double max);
  // value's place between min and max, clamped to 0..1.
  float ratio() const;
  // Moves the value to `value` over `duration` seconds (killed when the bar goes).
  tween::TweenPtr TweenValue(double value, float duration);

 protected:
  void BindParts() override;
  virtual void Update();
  // The bar's width (or bar_v's height) at full value.
  float barFullWidth() const { return bar_full_width_; }
  float barFullHeight() const { return bar_full_height_; }

 private:
  void CaptureParts();

  double value_ = 50.0;
  double min_ = 0.0;
  double max_ = 100.0;
  std::weak_ptr<UIObject> bar_;
  std::weak_ptr<UIObject> bar_v_;
  float bar_full_width_ = 0.0F;
  float bar_full_height_ = 0.0F;
};

}  // namespace eng::ui
