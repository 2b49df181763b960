// The base of every popup: its component (`display`), an optional close button, the popup
// flags and its opening animation. Popups are made through PopupClass (or Create<T>), which
// runs InitAll right after construction, so a derived class's InitAll override takes part.
// The popup owns its component and disposes it when it goes.
#pragma once

#include <any>
#include <memory>

#include "client/ui/i_popup.h"
#include "engine/core/signal.h"

namespace game {

class AbsPopup : public IPopup {
 public:
  AbsPopup() = default;
  AbsPopup(const AbsPopup&) = delete;
  AbsPopup& operator=(const AbsPopup&) = delete;
  ~AbsPopup() override;

  // Constructs T and runs its InitAll: the way popups are made outside the managers.
  template <class T>
  static std::unique_ptr<T> Create() {
    auto popup = std::make_unique<T>();
    popup->EnsureInit();
    return popup;
  }
  // Runs InitAll once; later calls do nothing.
  void EnsureInit();

  bool isModal() const override { return _isModal; }
  bool isModalClose() const override { return _isModalClose; }
  bool isHideWhenOverlay() const override { return _isHideWhenOverlay; }
  IPopupAnimate* PopupAnimate() const override { return _popupAnimate.get(); }
  bool isCenter() const override { return _isCenter; }
  const eng::ui::UIComponentPtr& Com() const override { return display; }

  // Default animation, full-screen sizing, the close button, batching.
  virtual void InitAll();
  virtual void InitCommonBtns();
  // Sends POPUP_CLOS.
  virtual void OnBtnClose();
  void Center() override;
  void OnHide() override {}
  void OnShow() override {}
  void OnPopdown() override {}
  void OnPopup(const std::any& /*param*/) override {}
  int GetPopIndex() const override;

  void Optimize();

 protected:
  eng::ui::UIComponentPtr display;
  eng::ui::UIComponentPtr btnClose;
  bool _isModal = true;
  bool _isModalClose = false;  // exposed only; no manager reads it
  bool _isCenter = true;
  bool _isHideWhenOverlay = true;
  bool _isFullScreen = true;
  std::unique_ptr<IPopupAnimate> _popupAnimate;

 private:
  bool inited_ = false;
  eng::Signal<eng::ui::EventContext&>::Token close_token_ = 0;
};

// A popup with a close button looked up by name (plain form, `AbsPopupPanel<>`), or a popup
// whose component is the generated UI class T (`AbsPopupPanel<T>`).
template <class T = void>
class AbsPopupPanel;

template <>
class AbsPopupPanel<void> : public AbsPopup {
 public:
  // btnClose becomes bg's child "b_btn_close" when that child is a component, else none.
  void InitCommandBtnClose(const eng::ui::UIComponentPtr& bg);
};

// An alert panel: its close button sends ALERT_CLOS instead of POPUP_CLOS.
class AbsPopupAlert : public AbsPopupPanel<> {
 public:
  void OnBtnClose() override;
};

// T has a static CreateInstance() giving its component (a shared_ptr to T or to a base).
template <class T>
class AbsPopupPanel : public AbsPopup {
 public:
  AbsPopupPanel() {
    ui = std::dynamic_pointer_cast<T>(T::CreateInstance());
    display = ui;
  }
  const std::shared_ptr<T>& UI() const { return ui; }

 protected:
  std::shared_ptr<T> ui;  // the same object as display, typed
};

}  // namespace game
