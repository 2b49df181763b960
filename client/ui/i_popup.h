// The popup contracts shared by the popup managers, the view manager and every popup class:
// IPopup (one instance per class, owned by whoever created it), its opening animation, the
// content of an alert with its button bits, and PopupClass, the value that names a popup
// class in messages (POPUP_OPEN, ALERT_OPEN) and makes its one instance.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "client/diagnostics/type_name.h"
#include "engine/ui/ui_component.h"

namespace game {

class IPopup;

class IPopupAnimate {
 public:
  using Complete = std::function<void(IPopupAnimate*)>;
  virtual ~IPopupAnimate() = default;
  virtual IPopup* Popup() const = 0;
  // Starts the animation on popup's component; complete runs once when it ends.
  virtual void Reset(IPopup* popup, Complete complete) = 0;
  virtual void Finish() = 0;
};

class IPopup {
 public:
  virtual ~IPopup() = default;
  virtual void OnPopup(const std::any& param) = 0;
  virtual void OnPopdown() = 0;
  virtual void OnHide() = 0;
  virtual void OnShow() = 0;
  virtual bool isModal() const = 0;
  virtual bool isModalClose() const = 0;
  virtual bool isHideWhenOverlay() const = 0;
  // Owned by the popup; null when it has none.
  virtual IPopupAnimate* PopupAnimate() const = 0;
  virtual bool isCenter() const = 0;
  // The popup's root component; the popup owns it, layers hold it while it is shown.
  virtual const eng::ui::UIComponentPtr& Com() const = 0;
  virtual void Center() = 0;
  virtual int GetPopIndex() const = 0;
};

// Button bits of an alert.
enum class TypeAlertBtn : int { None = 0, Yes = 1, No = 2, Comfirm = 4, Cancel = 8 };

class IPopupAlertContent {
 public:
  virtual ~IPopupAlertContent() = default;
  virtual const std::string& Title() const = 0;
  virtual const std::string& Content() const = 0;
  virtual int BtnMask() const = 0;
  virtual void OnBtnClick(TypeAlertBtn typeBtn) = 0;
};

// Names a popup class and makes its one instance (through the class's default constructor,
// then its InitAll when it is an AbsPopup). Equal when the classes are.
struct PopupClass {
  std::type_index type = typeid(void);
  std::string name;
  std::function<std::unique_ptr<IPopup>()> create;

  template <class T>
  static PopupClass Of();
  bool IsNull() const { return !create; }
  const std::string& ToString() const { return name; }
  friend bool operator==(const PopupClass& a, const PopupClass& b) { return a.type == b.type; }
};

namespace detail {
// Runs the deferred initialisation of AbsPopup classes (InitAll after construction, so the
// derived class's overrides take part); other IPopup classes are used as constructed.
template <class T>
std::unique_ptr<IPopup> MakePopup() {
  auto popup = std::make_unique<T>();
  if constexpr (requires(T& t) { t.EnsureInit(); }) { popup->EnsureInit(); }
  return popup;
}
}  // namespace detail

template <class T>
PopupClass PopupClass::Of() {
  static_assert(std::is_base_of_v<IPopup, T>, "a popup class implements IPopup");
  return PopupClass{typeid(T), ShortClassName(typeid(T)), [] { return detail::MakePopup<T>(); }};
}

}  // namespace game
