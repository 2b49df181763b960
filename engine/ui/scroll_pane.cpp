// Scroll position, content bounds and drag scrolling. A press becomes a drag after the
// pointer moved UIConfig::touchDragSensitivity pixels; from then on the click of that press is
// cancelled, so dragging a list never clicks an item.
#include "engine/ui/scroll_pane.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_component.h"
#include "engine/ui/ui_config.h"
#include "engine/ui/ui_root.h"

namespace eng::ui {

// Keeps a scroll offset between 0 and the amount by which the content exceeds the view. Direct
// setters, percentages, Refresh and drags all end in SetPos, which clamps and emits onScroll only
// on a real change. The bounds are computed from the owner's children on each call, so the offset
// is pulled back into range only at the next SetPos or Refresh. The owner must outlive the pane.
ScrollPane::ScrollPane(UIComponent* owner, ScrollType type) : owner_(owner), type_(type) {}

void ScrollPane::SetScrollType(ScrollType type) {
  type_ = type;
  Refresh();
}

Vec2 ScrollPane::viewSize() const { return owner_->size(); }

Vec2 ScrollPane::contentSize() const {
  // Starting from the view size keeps the scroll range at 0 when the children fit. In a view 100
  // wide, a visible child at x 80 with width 50 and scale 2 reaches 180, giving a scrollMaxX of
  // 80.
  Vec2 hi = viewSize();
  for (const auto& child : owner_->children()) {
    if (!child->InternalVisible()) { continue; }
    hi.x = std::max(hi.x, child->x() + child->width() * child->scaleX());
    hi.y = std::max(hi.y, child->y() + child->height() * child->scaleY());
  }
  return hi;
}

float ScrollPane::scrollMaxX() const {
  if (type_ == ScrollType::Vertical) { return 0.0F; }
  return std::max(0.0F, contentSize().x - viewSize().x);
}

float ScrollPane::scrollMaxY() const {
  if (type_ == ScrollType::Horizontal) { return 0.0F; }
  return std::max(0.0F, contentSize().y - viewSize().y);
}

void ScrollPane::SetPos(Vec2 pos) {
  // std::clamp would let a NaN through, so a non-finite coordinate keeps its current value.
  if (!std::isfinite(pos.x)) { pos.x = pos_.x; }
  if (!std::isfinite(pos.y)) { pos.y = pos_.y; }
  pos = {std::clamp(pos.x, 0.0F, scrollMaxX()), std::clamp(pos.y, 0.0F, scrollMaxY())};
  if (pos == pos_) { return; }
  pos_ = pos;
  onScroll.Emit();
}

void ScrollPane::SetPosX(float x) { SetPos({x, pos_.y}); }
void ScrollPane::SetPosY(float y) { SetPos({pos_.x, y}); }

float ScrollPane::percX() const {
  const float max = scrollMaxX();
  return max > 0.0F ? pos_.x / max : 0.0F;
}
float ScrollPane::percY() const {
  const float max = scrollMaxY();
  return max > 0.0F ? pos_.y / max : 0.0F;
}
void ScrollPane::SetPercX(float p) { SetPosX(std::clamp(p, 0.0F, 1.0F) * scrollMaxX()); }
void ScrollPane::SetPercY(float p) { SetPosY(std::clamp(p, 0.0F, 1.0F) * scrollMaxY()); }

void ScrollPane::Refresh() { SetPos(pos_); }

// Stores the press twice: in global coordinates for the drag threshold, and in the owner's local
// ones for the scroll distance.
void ScrollPane::BeginDrag(Vec2 global) {
  pressed_ = true;
  dragging_ = false;
  press_global_ = global;
  press_local_ = owner_->GlobalToLocal(global);
  press_pos_ = pos_;
}

bool ScrollPane::UpdateDrag(Vec2 global) {
  if (!pressed_) { return false; }
  if (!dragging_) {
    const Vec2 moved = global - press_global_;
    // Only movement along the scroll axis counts, so a sideways move over a vertical pane does not
    // start a drag.
    const float along = type_ == ScrollType::Vertical     ? std::fabs(moved.y)
                        : type_ == ScrollType::Horizontal ? std::fabs(moved.x)
                                                          : std::max(std::fabs(moved.x), std::fabs(moved.y));
    if (along < UIConfig::touchDragSensitivity) { return false; }
    dragging_ = true;
  }
  const Vec2 delta = owner_->GlobalToLocal(global) - press_local_;
  // Measured from the press rather than the last move: pressed at offset 100 and moved 30 up, the
  // delta is -30 and the offset 130. The first drag step therefore includes the distance spent
  // reaching the threshold.
  SetPos(press_pos_ - delta);
  return true;
}

void ScrollPane::EndDrag() {
  pressed_ = false;
  dragging_ = false;
}

}  // namespace eng::ui
