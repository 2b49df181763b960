// Alert shortcuts for the scripts and for stream-based code.
#pragma once

#include <string>

#include "client/ui/alert_common.h"
#include "engine/rx/observable.h"

namespace game {

class AlertHelper {
 public:
  static void Alert(IPopupAlertContent* alertContent);
  static void Alert(std::string title, std::string content, AlertCommon::Callback callback);
  static void Alert(std::string content, AlertCommon::Callback callback);
  // Opens a Yes alert now; the stream emits the clicked button (it never completes).
  static eng::rx::Observable<TypeAlertBtn> ObservableAlert(std::string content, std::string title);
};

}  // namespace game
