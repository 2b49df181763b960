// What the popup managers need from the view layer: the two shared modal blockers and the
// placement of popups in the panel layer and of alerts in the alert layer. Every operation
// acts on the popup's component. ViewManager implements it.
#pragma once

#include "client/ui/i_popup.h"

namespace game {

class IPopupHelper {
 public:
  virtual ~IPopupHelper() = default;
  virtual IPopup* ModalBlocker() const = 0;
  virtual IPopup* ModalBlockerAlert() const = 0;
  virtual void AddChildAt(IPopup* popup, int index) = 0;
  virtual void AddPopup(IPopup* popup) = 0;
  virtual void RemovePopup(IPopup* popup) = 0;
  virtual void ShowPopup(IPopup* popup) = 0;
  virtual void HidePopup(IPopup* popup) = 0;
  virtual void AddAlert(IPopup* popup) = 0;
  // Inserts into the alert layer at a child index (puts the alert blocker back beneath an alert).
  virtual void AddAlertAt(IPopup* popup, int index) = 0;
  virtual void RemoveAlert(IPopup* popup) = 0;
  virtual void ShowAlert(IPopup* popup) = 0;
  virtual void HideAlert(IPopup* popup) = 0;
};

// The broadcast layer as hints, tips and hold tips see it.
class IHoldTipContainer {
 public:
  virtual ~IHoldTipContainer() = default;
  // Appends on top of whatever the broadcast layer shows.
  virtual void AddHoldTip(const eng::ui::UIObjectPtr& tip) = 0;
};

}  // namespace game
