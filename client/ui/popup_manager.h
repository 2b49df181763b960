// The stack of open popups in the panel layer, driven by POPUP_OPEN / POPUP_CLOS /
// POPUP_CLOS_ALL. Each popup class has one instance, made on its first opening and kept for
// the run (owned here). A popup opened with keep-last stays beneath the new one (hidden when
// it asks for that) and comes back when the new one closes; without keep-last the current
// popup is closed first. The one shared modal blocker sits directly beneath the top popup.
#pragma once

#include <any>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "client/core/singleton.h"
#include "client/ui/i_popup.h"
#include "client/ui/i_popup_helper.h"

namespace game {

class PopupManager : public Singleton<PopupManager> {
 public:
  ~PopupManager() override;
  // Keeps the helper and registers the message handlers; a second call logs an error.
  void Init(IPopupHelper* helper);

  void OnPopupOpen(const PopupClass& panelCls, const std::any& param, bool keepLastPanel);
  void AddPopup(IPopup* popup, bool keepLastInStack, const std::any& param);
  // Closes the top popup and brings back the one beneath it.
  void RemovePopup();
  void RemoveAll();

  // An instance of the class exists and its component has a parent.
  bool IsPopupOpen(const PopupClass& panelCls) const;
  template <class T>
  bool IsPopupOpen() const {
    return IsPopupOpen(PopupClass::Of<T>());
  }
  bool IsPopuping() const { return popupCurrent != nullptr; }
  // The instance of a class, null when it was never opened.
  IPopup* GetInstance(const PopupClass& panelCls) const;

  std::vector<IPopup*> popupStack;  // bottom first
  IPopup* popupCurrent = nullptr;
  IPopupAnimate* popupAnimateCurrent = nullptr;
  IPopupHelper* popupHelper = nullptr;
  std::unordered_map<std::type_index, std::unique_ptr<IPopup>> dictPopupInsts;

 private:
  void ClosePopup(IPopup* popup);
  bool inited_ = false;
};

}  // namespace game
