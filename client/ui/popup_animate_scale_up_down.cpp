// Scale-up opening animation.
#include "client/ui/popup_animate_scale_up_down.h"

#include <utility>

#include "engine/ui/ui_tweens.h"

namespace game {

PopupAnimateScaleUpDown::~PopupAnimateScaleUpDown() {
  // The tween's callback points at this object.
  if (tween_) tween_->Kill(false);
}

void PopupAnimateScaleUpDown::Reset(IPopup* popup, Complete complete) {
  if (tween_) tween_->Kill(false);
  popup_ = popup;
  com_ = popup != nullptr ? popup->Com() : nullptr;
  if (!com_) return;
  com_->SetScale(0.7F, 0.7F);
  tween_ = eng::ui::TweenScale(*com_, {1.0F, 1.0F}, 0.2F);
  tween_->SetEase(eng::tween::Ease::BackOut);
  std::weak_ptr<eng::ui::UIComponent> weak = com_;
  tween_->OnComplete([this, weak, complete = std::move(complete)] {
    if (auto com = weak.lock()) com->SetPivot(0.0F, 0.0F);
    tween_.reset();
    if (complete) complete(this);
  });
  com_->SetPivot(0.5F, 0.5F);
}

void PopupAnimateScaleUpDown::Finish() {
  popup_ = nullptr;
  com_.reset();
}

}  // namespace game
