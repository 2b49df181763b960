// Tip panels.
#include "client/ui/tips_manager.h"

#include "client/diagnostics/log_w.h"

namespace game {

// Creates a tip panel on its first Show and keeps it in dict, so later shows reuse that instance
// and Hide detaches the component without destroying the panel. Init must supply the container
// first; until then Show logs an error and drops the tip.
void TipsManager::Init(IHoldTipContainer* container) { hintContainer = container; }

void TipsManager::Show(const PopupClass& popupType, const std::any& data) {
  if (hintContainer == nullptr) {
    LogW::Error("TipsManager not inited: tip {0} not shown", popupType);
    return;
  }
  auto it = dict.find(popupType.type);
  if (it == dict.end()) {
    if (!popupType.create) { return; }
    it = dict.emplace(popupType.type, popupType.create()).first;
  }
  popup = it->second.get();
  if (popup->Com()) { hintContainer->AddHoldTip(popup->Com()); }
  popup->OnPopup(data);
}

void TipsManager::Hide(const PopupClass& popupType) {
  auto it = dict.find(popupType.type);
  if (it == dict.end()) { return; }
  popup = it->second.get();
  popup->OnPopdown();
  if (popup->Com()) { popup->Com()->RemoveFromParent(); }
}

}  // namespace game
