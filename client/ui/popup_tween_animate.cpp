// Shared life of the tween-driven popup animations.
#include "client/ui/popup_tween_animate.h"

#include <memory>
#include <utility>

namespace game {

// Keeps at most one tween per object. Reset kills the earlier one and starts the subclass's tween;
// on completion OnEnd tidies the component before the caller is told.
PopupTweenAnimate::~PopupTweenAnimate() {
  if (tween_) { tween_->Kill(false); }
}

void PopupTweenAnimate::Reset(IPopup* popup, Complete complete) {
  if (tween_) { tween_->Kill(false); }
  popup_ = popup;
  com_ = popup != nullptr ? popup->Com() : nullptr;
  if (!com_) { return; }
  tween_ = Start(*com_);
  // Held weakly, so once Finish drops com_ the callback does not keep the component alive.
  std::weak_ptr<eng::ui::UIComponent> weak = com_;
  tween_->OnComplete([this, weak, complete = std::move(complete)] {
    if (auto com = weak.lock()) { OnEnd(*com); }
    tween_.reset();
    if (complete) { complete(this); }
  });
}

void PopupTweenAnimate::Finish() {
  popup_ = nullptr;
  com_.reset();
}

}  // namespace game
