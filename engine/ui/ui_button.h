// A button: a label that shows a pressed look while touched (its "button" controller goes to
// page "down", back to "up" on release), plays the click sound (its own, else
// UIConfig::buttonSound) through UIConfig::playSound, and in check mode toggles selected.
#pragma once

#include <string>

#include "engine/ui/ui_label.h"

namespace eng::ui {

class UIButton : public UILabel {
 public:
  ButtonMode mode() const { return mode_; }
  void SetMode(ButtonMode mode) { mode_ = mode; }
  bool selected() const { return selected_; }
  void SetSelected(bool selected);
  bool pressed() const { return pressed_; }
  // "" plays UIConfig::buttonSound.
  const std::string& sound() const { return sound_; }
  void SetSound(std::string sound, float volume_scale = 1.0F) {
    sound_ = std::move(sound);
    sound_volume_ = volume_scale;
  }
  // Check mode: a click flips selected (on by default).
  bool changeStateOnClick() const { return change_state_on_click_; }
  void SetChangeStateOnClick(bool on) { change_state_on_click_ = on; }

  // Raised when a click changed selected (check mode).
  Signal<UIButton&> onChanged;

  void HandleTouchBegin(EventContext& context) override;
  void HandleTouchEnd(EventContext& context) override;
  void HandleClick(EventContext& context) override;
  void Dispose() override;

 protected:
  void BindParts() override { UpdateLook(); }

 private:
  void UpdateLook();

  ButtonMode mode_ = ButtonMode::Common;
  bool selected_ = false;
  bool pressed_ = false;
  bool change_state_on_click_ = true;
  std::string sound_;
  float sound_volume_ = 1.0F;
};

}  // namespace eng::ui
