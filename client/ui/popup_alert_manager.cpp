// Alert stack and its queue.
#include "client/ui/popup_alert_manager.h"

#include <algorithm>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/diagnostics/type_name.h"

namespace game {

// Opens and closes alerts in answer to messages. OnAlertOpen finds or makes the instance of a
// class, then queues the request or puts the alert on the stack; RemovePopup takes the top one
// off, restores the one beneath and lets ShowPending feed the queue back through OnAlertOpen. Init
// has to come first, since without a helper no alert is shown or closed. The handlers it registers
// are bound to this object, so the destructor removes them.
PopupAlertManager::~PopupAlertManager() {
  MsgCenter::R(TypeMsgIds::ALERT_OPEN, this);
  MsgCenter::R(TypeMsgIds::ALERT_CLOS, this);
}

void PopupAlertManager::Init(IPopupHelper* helper) {
  if (inited_) {
    LogW::Error("PopupManager already Inited!");
    return;
  }
  inited_ = true;
  popupHelper = helper;
  popupAlertStack.clear();
  dictPopupAlertInsts.clear();
  MsgCenter::A(TypeMsgIds::ALERT_OPEN, this, this, &PopupAlertManager::OnAlertOpen, "OnAlertOpen");
  MsgCenter::A(TypeMsgIds::ALERT_CLOS, this, this, &PopupAlertManager::RemovePopup, "RemovePopup");
}

IPopup* PopupAlertManager::GetInstance(const PopupClass& alertCls) const {
  auto it = dictPopupAlertInsts.find(alertCls.type);
  return it == dictPopupAlertInsts.end() ? nullptr : it->second.get();
}

bool PopupAlertManager::IsOpen(IPopup* alert) const {
  return alert == popupAlertCurent ||
         std::find(popupAlertStack.begin(), popupAlertStack.end(), alert) != popupAlertStack.end();
}

void PopupAlertManager::OnAlertOpen(const PopupClass& alertCls, IPopupAlertContent* alertContent) {
  IPopup* alert = GetInstance(alertCls);
  if (alert == nullptr && alertCls.create) {
    auto made = alertCls.create();
    alert = made.get();
    // The map owns the instance; the raw pointers in the stack stay valid when the map grows,
    // because only the unique_ptr is stored there.
    dictPopupAlertInsts[alertCls.type] = std::move(made);
  }
  if (popupHelper == nullptr) {
    LogW::Error("PopupManager not inited!");
    return;
  }
  if (alert == nullptr) { return; }
  if (IsOpen(alert)) {
    // The content pointer waits here unowned, so it has to stay valid until its turn comes.
    pending_.push_back({alertCls, alertContent});
    return;
  }
  popupAlertCurent = alert;
  // The blocker goes in ahead of the alert so that it lies beneath it.
  if (alert->isModal()) { popupHelper->AddAlert(popupHelper->ModalBlockerAlert()); }
  alert->OnPopup(alertContent);
  popupHelper->AddAlert(alert);
  popupAlertStack.push_back(alert);
  if (alert->isCenter()) { alert->Center(); }
  popupAnimateCurrent = alert->PopupAnimate();
  if (popupAnimateCurrent != nullptr) {
    popupAnimateCurrent->Reset(alert, [this](IPopupAnimate* done) {
      // A later opening may have put another animation here, so only the one that finished is
      // cleared.
      if (popupAnimateCurrent == done) { popupAnimateCurrent = nullptr; }
    });
  }
  LogW::Info("OnAlertOpen {0}",
             alertContent != nullptr ? ShortClassName(typeid(*alertContent)) : std::string("null"));
}

void PopupAlertManager::RemovePopup() {
  if (popupHelper == nullptr) { return; }
  if (popupAlertStack.empty()) {
    if (popupAlertCurent == nullptr) { return; }
  } else {
    popupAlertCurent = popupAlertStack.back();
    popupAlertStack.pop_back();
  }
  IPopup* closing = popupAlertCurent;
  if (closing->isModal()) { popupHelper->RemoveAlert(popupHelper->ModalBlockerAlert()); }
  closing->OnPopdown();
  popupHelper->RemoveAlert(closing);
  if (!popupAlertStack.empty()) {
    IPopup* top = popupAlertStack.back();
    popupAlertCurent = top;
    // The shared blocker left with the closed alert; inserting it at the index the top alert
    // reports puts it under that alert again.
    if (top->isModal()) { popupHelper->AddAlertAt(popupHelper->ModalBlockerAlert(), top->GetPopIndex()); }
    popupHelper->ShowAlert(top);
    top->OnShow();
  } else {
    popupAlertCurent = nullptr;
  }
  // Runs last, once stack and current alert are settled, because it may open another alert.
  ShowPending();
}

void PopupAlertManager::ShowPending() {
  // First come, first shown; an entry whose class is still open keeps waiting.
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    IPopup* alert = GetInstance(it->cls);
    if (alert != nullptr && IsOpen(alert)) { continue; }
    // Copied and erased before the call, since OnAlertOpen can append to pending_ and invalidate
    // the iterator. With A open and the queue holding A then B, B is shown and A keeps its place.
    Pending next = *it;
    pending_.erase(it);
    OnAlertOpen(next.cls, next.content);
    return;
  }
}

void PopupAlertManager::RemoveAll() {
  if (popupHelper == nullptr) { return; }
  // Emptied first; the contents waiting here are dropped without any call to them.
  pending_.clear();
  while (!popupAlertStack.empty()) {
    IPopup* alert = popupAlertStack.back();
    popupAlertStack.pop_back();
    alert->OnPopdown();
    popupHelper->RemoveAlert(alert);
  }
  popupHelper->RemoveAlert(popupHelper->ModalBlockerAlert());
  popupAlertCurent = nullptr;
}

}  // namespace game
