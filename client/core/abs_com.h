// The base of small UI components that game code makes per actor (health bars, the shoot
// indicator): it owns the generated UI component T (made by T::CreateInstance()) and the
// subscriptions taken while it is in use. ResetMsg runs each time it is put to use; Dispose
// takes the component off the screen, runs ClearMsg and releases the subscriptions.
#pragma once

#include <memory>
#include <vector>

#include "engine/rx/disposable.h"

namespace game {

class ICom {
 public:
  virtual ~ICom() = default;
  virtual void ResetMsg() = 0;
  virtual void ClearMsg() = 0;
};

template <class T>
class AbsCom : public ICom, public eng::rx::IDisposable {
 public:
  AbsCom() : ui_com(std::dynamic_pointer_cast<T>(T::CreateInstance())) {}
  ~AbsCom() override {
    if (ui_com) { ui_com->RemoveFromParent(); }
  }

  const std::shared_ptr<T>& GetCom() const { return ui_com; }
  void ClearMsg() override {}
  void ResetMsg() override {}
  // Also when the component was never shown.
  void Dispose() override {
    if (ui_com) { ui_com->RemoveFromParent(); }
    ClearMsg();
    auto list = std::move(listDisposes);
    listDisposes.clear();
    for (auto& d : list) {
      if (d) { d->Dispose(); }
    }
  }

  std::vector<eng::rx::Disposable> listDisposes;
  std::shared_ptr<T> ui_com;
};

}  // namespace game
