// Plain functions over the popup and alert messages, hints, the keyed task runner and the
// "Common" package, for any module and for the scripts.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "client/core/ref.h"
#include "client/ui/alert_common.h"
#include "client/ui/i_popup.h"
#include "engine/task/routine.h"
#include "engine/task/routine_runner.h"
#include "engine/ui/ui_object.h"

namespace game {

class GlobalHelper {
 public:
  // ALERT_OPEN with PanelAlert and the content (not owned).
  static void Alert(IPopupAlertContent* alertContent);
  // A pooled AlertCommon with the Yes button.
  static void Alert(std::string title, std::string content, AlertCommon::Callback callback);
  // The same with the title "提示".
  static void Alert(std::string content, AlertCommon::Callback callback);
  // Yes and No.
  static void AlertYesNo(std::string title, std::string content, AlertCommon::Callback callback);
  // Opens a Yes alert and ends on the first step after its button was clicked.
  static eng::Routine AlertCoroutine(std::string title, std::string content);
  // Opens a Yes/No alert; the clicked button goes into ret, then the task ends.
  static eng::Routine AlertYesNoCoroutine(std::shared_ptr<Ref<TypeAlertBtn>> ret, std::string title,
                                          std::string content);
  static void CloseAlert();

  // POPUP_OPEN; param reaches the popup's OnPopup.
  static void OpenPanel(const PopupClass& panelCls, std::any param = {}, bool keepLastPanel = false);
  template <class T>
  static void OpenPanel(std::any param = {}, bool keepLastPanel = false) {
    OpenPanel(PopupClass::Of<T>(), std::move(param), keepLastPanel);
  }
  static void CloslastPanel();
  static void CloseAllPanel();
  static bool IsPanelOpen(const PopupClass& panelCls);
  template <class T>
  static bool IsPanelOpen() {
    return IsPanelOpen(PopupClass::Of<T>());
  }

  static void Hint(const std::string& content);

  static eng::RoutineHandle StartCoroutine(eng::Routine task, bool allowMultiInst = true);
  static void StopCoroutine(eng::RoutineHandle handle);

  // ui://Common/<name>, "" when the item is unknown.
  static std::string GetItemUrl(const std::string& name);
  static eng::ui::UIObjectPtr CreateObject(const std::string& name);
};

}  // namespace game
