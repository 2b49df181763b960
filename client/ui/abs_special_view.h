// A view that sets itself up on every show (InitOnlyOnce on the first only) and releases its
// subscriptions and message observers on every hide, so nothing is registered twice.
#pragma once

#include <vector>

#include "client/ui/abs_view.h"
#include "client/ui/dispose_list.h"
#include "engine/rx/disposable.h"

namespace game {

template <class T>
class AbsSpecialView : public AbsView<T> {
 public:
  // Base show, then InitOnlyOnce (first show only), InitUI, BindUI, InitMsg.
  void Show() override {
    AbsView<T>::Show();
    if (!isInit) { InitOnlyOnce(); }
    InitUI();
    BindUI();
    InitMsg();
  }
  // UnBindUI, ClearMsg, then the base hide.
  void Hide() override {
    UnBindUI();
    ClearMsg();
    AbsView<T>::Hide();
  }
  virtual void InitOnlyOnce() { isInit = true; }
  virtual void InitUI() {}
  virtual void BindUI() {}
  virtual void InitMsg() {}
  virtual void ClearMsg() {}
  // Disposes every entry in list order, then empties the list.
  void UnBindUI() { DisposeList(listDisposes); }

  std::vector<eng::rx::Disposable> listDisposes;
  bool isInit = false;
};

}  // namespace game
