// Rise-from-below opening animation.
#include "client/ui/poupu_animate_down_up.h"

#include <utility>

#include "engine/ui/ui_root.h"
#include "engine/ui/ui_tweens.h"

namespace game {

PoupuAnimateDownUp::~PoupuAnimateDownUp() {
  if (tween_) tween_->Kill(false);
}

void PoupuAnimateDownUp::Reset(IPopup* popup, Complete complete) {
  if (tween_) tween_->Kill(false);
  popup_ = popup;
  com_ = popup != nullptr ? popup->Com() : nullptr;
  if (!com_) return;
  com_->SetXY(0.0F, eng::ui::UIRoot::Inst().height());
  tween_ = eng::ui::TweenMoveY(*com_, 0.0F, 0.7F);
  tween_->SetEase(eng::tween::Ease::BackOut);
  tween_->OnComplete([this, complete = std::move(complete)] {
    tween_.reset();
    if (complete) complete(this);
  });
}

void PoupuAnimateDownUp::Finish() {
  popup_ = nullptr;
  com_.reset();
}

}  // namespace game
