// A slider: a progress bar whose value follows the pointer along the bar while pressed; its
// "grip" child sits at the bar's end.
#pragma once

#include "engine/ui/ui_progress_bar.h"

namespace eng::ui {

class UISlider : public UIProgressBar {
 public:
  // Values snap to whole numbers.
  bool wholeNumbers() const { return whole_numbers_; }
  void SetWholeNumbers(bool whole) { whole_numbers_ = whole; }

  // Raised when a drag changed the value.
  Signal<UISlider&> onChanged;

  void HandleTouchBegin(EventContext& context) override;
  void HandleTouchMove(EventContext& context) override;
  void Dispose() override;

 protected:
  void Update() override;

 private:
  void FollowPointer(Vec2 global);
  bool whole_numbers_ = false;
};

}  // namespace eng::ui
