// Toolkit-wide settings, set by the game at start-up: default font, button click sound and
// the hook that plays it, the tooltip item, touch thresholds. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace eng::ui {

struct UIConfig {
  // Font name of text fields that name none; resolved by the font registry.
  static inline std::string defaultFont = "FZLTYJT_C";
  // Sound played on every button click unless the button names its own ("" = none).
  static inline std::string buttonSound;
  static inline float buttonSoundVolumeScale = 1.0F;
  // Plays a sound by name; the audio layer sets it. Unset: click sounds are skipped.
  static inline std::function<void(const std::string& sound, float volume)> playSound;
  // Item URL of the tooltip window shown while an object with tooltips is pressed and held.
  static inline std::string tooltipsWin;
  static inline float tooltipsHoldTime = 0.5F;  // seconds of game time
  // Pointer travel (stage pixels) after which a press on a scroll pane becomes a drag.
  static inline float touchDragSensitivity = 8.0F;

  // Back to the defaults above (tests, a restarted client).
  static void Reset();
};

}  // namespace eng::ui
