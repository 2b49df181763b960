// A popup over a generated UI class that owns subscriptions and message observers exactly
// while it is open: BindUI and InitMsg run on every OnPopup, UnBindUI and ClearMsg on every
// OnPopdown.
#pragma once

#include <any>
#include <vector>

#include "client/ui/abs_popup.h"
#include "client/ui/dispose_list.h"
#include "engine/rx/disposable.h"

namespace game {

template <class T>
class AbsSpecialPopupPanel : public AbsPopupPanel<T> {
 public:
  void OnPopup(const std::any& param) override {
    AbsPopupPanel<T>::OnPopup(param);
    BindUI();
    InitMsg();
  }
  void OnPopdown() override {
    UnBindUI();
    ClearMsg();
    AbsPopupPanel<T>::OnPopdown();
  }
  virtual void BindUI() {}
  virtual void InitMsg() {}
  virtual void ClearMsg() {}
  // Disposes every subscription in list order, then empties the list.
  void UnBindUI() { DisposeList(listDisposes); }

  std::vector<eng::rx::Disposable> listDisposes;
};

}  // namespace game
