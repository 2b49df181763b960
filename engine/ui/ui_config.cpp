// Defaults of the toolkit settings.
#include "engine/ui/ui_config.h"

namespace eng::ui {

void UIConfig::Reset() {
  defaultFont = "FZLTYJT_C";
  buttonSound.clear();
  buttonSoundVolumeScale = 1.0F;
  playSound = nullptr;
  tooltipsWin.clear();
  tooltipsHoldTime = 0.5F;
  touchDragSensitivity = 8.0F;
}

}  // namespace eng::ui
