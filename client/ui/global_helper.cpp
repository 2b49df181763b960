// Message wrappers for popups and alerts.
#include "client/ui/global_helper.h"

#include <utility>

#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/resources/type_ui_package.h"
#include "client/timing/coroutine_manager.h"
#include "client/ui/hint_manager.h"
#include "client/ui/panel_alert.h"
#include "client/ui/popup_manager.h"
#include "engine/ui/ui_package.h"

namespace game {

// Turns plain calls into popup and alert messages, and passes hints, tasks and package lookups to
// their managers. The text overloads build a pooled AlertCommon and end in this pointer overload,
// the one place that sends ALERT_OPEN. The coroutine forms open the same alerts and then wait on a
// flag that the click callback sets.
void GlobalHelper::Alert(IPopupAlertContent* alertContent) {
  MsgCenter::N(TypeMsgIds::ALERT_OPEN, MsgArgs{PopupClass::Of<PanelAlert>(), alertContent});
}

void GlobalHelper::Alert(std::string title, std::string content, AlertCommon::Callback callback) {
  // The last argument is the button mask: 1 is the Yes bit alone.
  Alert(AlertCommon::Create(std::move(title), std::move(content), std::move(callback), 1));
}

void GlobalHelper::Alert(std::string content, AlertCommon::Callback callback) {
  Alert("提示", std::move(content), std::move(callback));
}

void GlobalHelper::AlertYesNo(std::string title, std::string content, AlertCommon::Callback callback) {
  // Mask 3 is Yes (1) plus No (2).
  Alert(AlertCommon::Create(std::move(title), std::move(content), std::move(callback), 3));
}

// The strings are taken by value so that the coroutine frame owns them; references could dangle
// once the caller's temporaries are gone.
eng::Routine GlobalHelper::AlertCoroutine(std::string title, std::string content) {
  // The flag is shared between the task and the callback, so a click that arrives after the task
  // was stopped and its frame destroyed still writes to live memory.
  auto clicked = std::make_shared<bool>(false);
  Alert(std::move(title), std::move(content), [clicked](TypeAlertBtn) { *clicked = true; });
  // Each step gives control back until the flag is set, so a click is noticed at the next resume
  // and not inside the callback.
  while (!*clicked) { co_yield nullptr; }
}

eng::Routine GlobalHelper::AlertYesNoCoroutine(std::shared_ptr<Ref<TypeAlertBtn>> ret, std::string title,
                                               std::string content) {
  auto clicked = std::make_shared<bool>(false);
  AlertYesNo(std::move(title), std::move(content), [clicked, ret](TypeAlertBtn btn) {
    // The button is stored before the flag is raised, so whoever continues after this task finds
    // the answer in place. With a null ret the task still ends, but the choice is dropped.
    if (ret) { ret->Value(btn); }
    *clicked = true;
  });
  while (!*clicked) { co_yield nullptr; }
}

void GlobalHelper::CloseAlert() { MsgCenter::N(TypeMsgIds::ALERT_CLOS); }

void GlobalHelper::OpenPanel(const PopupClass& panelCls, std::any param, bool keepLastPanel) {
  // The parameter travels as a std::any inside the argument list (OnPopupOpen reads one).
  MsgArgs args;
  // The arguments are positional: popup class, parameter, keep flag. Changing their order here
  // means changing the receiver too.
  args.Add(panelCls);
  args.Add(std::move(param));
  args.Add(keepLastPanel);
  MsgCenter::N(TypeMsgIds::POPUP_OPEN, args);
}

void GlobalHelper::CloslastPanel() { MsgCenter::N(TypeMsgIds::POPUP_CLOS); }

void GlobalHelper::CloseAllPanel() { MsgCenter::N(TypeMsgIds::POPUP_CLOS_ALL); }

bool GlobalHelper::IsPanelOpen(const PopupClass& panelCls) {
  // Opening and closing go out as messages, but this query asks the popup manager directly because
  // it needs an answer at once.
  return PopupManager::Inst()->IsPopupOpen(panelCls);
}

void GlobalHelper::Hint(const std::string& content) { HintManager::Inst()->Hint(content); }

eng::RoutineHandle GlobalHelper::StartCoroutine(eng::Routine task, bool allowMultiInst) {
  return CoroutineManager::Inst()->StartCoroutine(std::move(task), allowMultiInst);
}

void GlobalHelper::StopCoroutine(eng::RoutineHandle handle) {
  CoroutineManager::Inst()->StopCoroutine(handle);
}

std::string GlobalHelper::GetItemUrl(const std::string& name) {
  return eng::ui::UIPackage::GetItemURL(std::string(TypeUiPackage::Common), name);
}

eng::ui::UIObjectPtr GlobalHelper::CreateObject(const std::string& name) {
  return eng::ui::UIPackage::CreateObject(std::string(TypeUiPackage::Common), name);
}

}  // namespace game
