// The base of full-screen views over a generated UI class T: T::CreateInstance() makes the
// component once (concrete views call CreateUI from their constructor) and every show reuses
// it, sized to the root, in the face layer.
#pragma once

#include <memory>

#include "client/diagnostics/type_name.h"
#include "client/ui/i_view.h"
#include "client/ui/view_manager.h"
#include "engine/log/log.h"

namespace game {

template <class T>
class AbsView : public IView {
 public:
  const std::shared_ptr<T>& UI() const { return _ui; }
  // Sizes the component to the root and puts it into the face layer.
  void Show() override {
    if (!_ui) { return; }
    _ui->MakeFullScreen();
    ViewManager::Inst()->AddFace(_ui);
  }
  // Takes it out again; the component stays for the next show.
  void Hide() override {
    if (_ui) { ViewManager::Inst()->RemFace(_ui); }
  }
  virtual void Clear() {}

 protected:
  // Concrete views call it from their constructor.
  void CreateUI() {
    _ui = std::dynamic_pointer_cast<T>(T::CreateInstance());
    if (!_ui) {
      eng::log::Error("AbsView: " + ReadableTypeName(typeid(T)) + "::CreateInstance made no component");
    }
  }
  std::shared_ptr<T> _ui;
};

}  // namespace game
