// Popup base: initialisation, close button, centring, batching.
#include "client/ui/abs_popup.h"

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/ui/popup_animate_scale_up_down.h"

namespace game {

// Sets a popup up once and ties its component's life to its own. EnsureInit guards the virtual
// InitAll, which settles animation, size, close button and batching in turn; a missing component
// or button is skipped. A click on the close button only sends a message, and nothing here hides
// the popup.
AbsPopup::~AbsPopup() {
  if (btnClose && close_token_ != 0) { btnClose->onClick.Disconnect(close_token_); }
  // The component may still sit in a layer; it must not call back into a gone popup.
  if (display) { display->Dispose(); }
}

void AbsPopup::EnsureInit() {
  if (inited_) { return; }
  // Set before InitAll runs, so a nested call returns at once instead of initialising twice.
  inited_ = true;
  InitAll();
}

void AbsPopup::InitAll() {
  if (!_popupAnimate) { _popupAnimate = std::make_unique<PopupAnimateScaleUpDown>(); }
  if (_isFullScreen && display) { display->MakeFullScreen(); }
  InitCommonBtns();
  Optimize();
}

void AbsPopup::InitCommonBtns() {
  if (!btnClose) { return; }
  // Dropping the earlier connection lets this run again without one click sending two close
  // messages.
  if (close_token_ != 0) { btnClose->onClick.Disconnect(close_token_); }
  close_token_ = btnClose->OnClick([this] { OnBtnClose(); });
}

void AbsPopup::OnBtnClose() { MsgCenter::N(TypeMsgIds::POPUP_CLOS); }

void AbsPopup::Center() {
  if (display) { display->Center(); }
}

int AbsPopup::GetPopIndex() const {
  if (!display || display->parent() == nullptr) { return -1; }
  return display->parent()->GetChildIndex(display.get());
}

void AbsPopup::Optimize() {
  if (display) { display->SetBatching(true); }
}

void AbsPopupPanel<void>::InitCommandBtnClose(const eng::ui::UIComponentPtr& bg) {
  btnClose = nullptr;
  if (!bg) { return; }
  btnClose = std::dynamic_pointer_cast<eng::ui::UIComponent>(bg->GetChildShared("b_btn_close"));
}

void AbsPopupAlert::OnBtnClose() { MsgCenter::N(TypeMsgIds::ALERT_CLOS); }

}  // namespace game
