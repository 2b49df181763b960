// Popup stack.
#include "client/ui/popup_manager.h"

#include <algorithm>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"

namespace game {

// Runs the popup stack in answer to messages. OnPopupOpen finds or makes the instance and passes
// it to AddPopup, which first covers or closes the current popup and then shows the new one;
// RemovePopup undoes this for the top entry. Between calls popupCurrent is the top of popupStack,
// or null when the stack is empty. Init supplies the helper that all of this needs, and the
// destructor removes the handlers registered there.
PopupManager::~PopupManager() {
  MsgCenter::R(TypeMsgIds::POPUP_OPEN, this);
  MsgCenter::R(TypeMsgIds::POPUP_CLOS, this);
  MsgCenter::R(TypeMsgIds::POPUP_CLOS_ALL, this);
}

void PopupManager::Init(IPopupHelper* helper) {
  if (inited_) {
    LogW::Error("PopupManager already Inited!");
    return;
  }
  inited_ = true;
  popupHelper = helper;
  popupStack.clear();
  dictPopupInsts.clear();
  MsgCenter::A(TypeMsgIds::POPUP_OPEN, this, this, &PopupManager::OnPopupOpen, "OnPopupOpen");
  MsgCenter::A(TypeMsgIds::POPUP_CLOS, this, this, &PopupManager::RemovePopup, "RemovePopup");
  MsgCenter::A(TypeMsgIds::POPUP_CLOS_ALL, this, this, &PopupManager::RemoveAll, "RemoveAll");
}

IPopup* PopupManager::GetInstance(const PopupClass& panelCls) const {
  auto it = dictPopupInsts.find(panelCls.type);
  return it == dictPopupInsts.end() ? nullptr : it->second.get();
}

void PopupManager::OnPopupOpen(const PopupClass& panelCls, const std::any& param, bool keepLastPanel) {
  IPopup* popup = GetInstance(panelCls);
  if (popup == nullptr && panelCls.create) {
    auto made = panelCls.create();
    popup = made.get();
    dictPopupInsts[panelCls.type] = std::move(made);
  }
  AddPopup(popup, keepLastPanel, param);
  LogW::Info("OnPanelOpen {0}", panelCls);
}

void PopupManager::AddPopup(IPopup* popup, bool keepLastInStack, const std::any& param) {
  if (popupHelper == nullptr) {
    LogW::Error("PopupManager not inited!");
    return;
  }
  // Opening the popup that is already current does nothing, so its new param is not delivered.
  if (popup == nullptr || popup == popupCurrent) { return; }
  if (popupCurrent != nullptr) {
    if (keepLastInStack) {
      // OnHide runs for every covered popup, while the component is hidden only if the popup asks
      // for it.
      popupCurrent->OnHide();
      if (popupCurrent->isHideWhenOverlay()) { popupHelper->HidePopup(popupCurrent); }
    } else {
      // This also brings back the popup beneath, which then stays under the new one: with A and B
      // stacked, opening C closes B and leaves A and C.
      RemovePopup();
    }
  }
  popupCurrent = popup;
  if (popup->isModal()) { popupHelper->AddPopup(popupHelper->ModalBlocker()); }
  popup->OnPopup(param);
  // Instances are reused, so this one may still be hidden from an earlier overlay.
  popupHelper->ShowPopup(popup);
  popupHelper->AddPopup(popup);
  // A popup already lower in the stack moves to the top instead of appearing twice: A, B becomes
  // B, A when A is opened again.
  std::erase(popupStack, popup);
  popupStack.push_back(popup);
  if (popup->isCenter()) { popup->Center(); }
  popupAnimateCurrent = popup->PopupAnimate();
  if (popupAnimateCurrent != nullptr) {
    popupAnimateCurrent->Reset(popup, [this](IPopupAnimate* done) {
      if (popupAnimateCurrent == done) { popupAnimateCurrent = nullptr; }
    });
  }
}

void PopupManager::ClosePopup(IPopup* popup) {
  popup->OnPopdown();
  popupHelper->RemovePopup(popup);
}

void PopupManager::RemovePopup() {
  if (popupHelper == nullptr) { return; }
  if (popupStack.empty()) {
    if (popupCurrent == nullptr) { return; }
  } else {
    popupCurrent = popupStack.back();
    popupStack.pop_back();
  }
  IPopup* closing = popupCurrent;
  if (closing->isModal()) { popupHelper->RemovePopup(popupHelper->ModalBlocker()); }
  ClosePopup(closing);
  // Cleared before the early return, so IsPopuping turns false once the last popup has closed.
  popupCurrent = nullptr;
  if (popupStack.empty()) { return; }
  IPopup* top = popupStack.back();
  popupCurrent = top;
  if (top->isModal()) { popupHelper->AddChildAt(popupHelper->ModalBlocker(), top->GetPopIndex()); }
  // Undoes the HidePopup made when this popup was covered.
  if (top->isHideWhenOverlay()) { popupHelper->ShowPopup(top); }
  top->OnShow();
}

void PopupManager::RemoveAll() {
  if (popupHelper == nullptr) { return; }
  // Popups uncovered on the way down get no OnShow, unlike in RemovePopup, because they close
  // next.
  while (!popupStack.empty()) {
    IPopup* popup = popupStack.back();
    popupStack.pop_back();
    ClosePopup(popup);
  }
  popupHelper->RemovePopup(popupHelper->ModalBlocker());
  popupCurrent = nullptr;
}

bool PopupManager::IsPopupOpen(const PopupClass& panelCls) const {
  IPopup* popup = GetInstance(panelCls);
  // Instances outlive their closing, so having one does not mean it is open; the parent decides.
  return popup != nullptr && popup->Com() && popup->Com()->parent() != nullptr;
}

}  // namespace game
