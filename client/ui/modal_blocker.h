// The dimming sheet beneath modal popups and alerts: a full-screen container "ModalBlocker"
// holding a black rectangle at 60 % opacity that follows the root's size and swallows touches.
// Two live for the whole run (panel layer and alert layer), owned by ViewManager.
#pragma once

#include "client/ui/abs_popup.h"

namespace game {

class ModalBlocker : public AbsPopup {
 public:
  void InitAll() override;
};

}  // namespace game
