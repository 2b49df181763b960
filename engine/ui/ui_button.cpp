// Button states and the click sound hook.
#include "engine/ui/ui_button.h"

#include "engine/ui/controller.h"
#include "engine/ui/ui_config.h"

namespace eng::ui {

void UIButton::SetSelected(bool selected) {
  // Common mode ignores the call. In other modes the state and look change without onChanged,
  // which is left to HandleClick.
  if (mode_ == ButtonMode::Common) { return; }
  selected_ = selected;
  UpdateLook();
}

void UIButton::UpdateLook() {
  Controller* look = GetController("button");
  if (look == nullptr) { return; }
  // Either flag is enough for the down look, so a selected button stays down when the touch ends.
  const char* page = pressed_ || selected_ ? "down" : "up";
  if (look->PageIndex(page) >= 0) { look->SetSelectedPage(page); }
}

void UIButton::HandleTouchBegin(EventContext& context) {
  UILabel::HandleTouchBegin(context);
  pressed_ = true;
  UpdateLook();
}

void UIButton::HandleTouchEnd(EventContext& context) {
  UILabel::HandleTouchEnd(context);
  pressed_ = false;
  UpdateLook();
}

void UIButton::HandleClick(EventContext& context) {
  UILabel::HandleClick(context);
  const std::string& sound = sound_.empty() ? UIConfig::buttonSound : sound_;
  if (!sound.empty() && UIConfig::playSound) {
    UIConfig::playSound(sound, sound_volume_ * UIConfig::buttonSoundVolumeScale);
  }
  if (mode_ == ButtonMode::Check && change_state_on_click_) {
    // Flipped and redrawn before the signal, so a listener that reads selected() gets the new
    // value.
    selected_ = !selected_;
    UpdateLook();
    onChanged.Emit(*this);
  }
}

void UIButton::Dispose() {
  if (isDisposed()) { return; }
  // Listeners go first, so nothing in the base disposal can reach them through this signal.
  onChanged.Clear();
  UILabel::Dispose();
}

}  // namespace eng::ui
