// Tip panels in the broadcast layer: popup classes shown and hidden outside the popup stack
// (no blocker, no animation). One instance per class, owned here for the run.
#pragma once

#include <any>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "client/core/singleton.h"
#include "client/ui/i_popup.h"
#include "client/ui/i_popup_helper.h"

namespace game {

class TipsManager : public Singleton<TipsManager> {
 public:
  void Init(IHoldTipContainer* container);
  void Show(const PopupClass& popupType, const std::any& data = {});
  // Nothing happens for a class never shown.
  void Hide(const PopupClass& popupType);
  template <class T>
  void Show(const std::any& data = {}) {
    Show(PopupClass::Of<T>(), data);
  }
  template <class T>
  void Hide() {
    Hide(PopupClass::Of<T>());
  }

  std::unordered_map<std::type_index, std::unique_ptr<IPopup>> dict;
  IPopup* popup = nullptr;  // the instance handled last
  IHoldTipContainer* hintContainer = nullptr;
};

}  // namespace game
