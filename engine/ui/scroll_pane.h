// Scrolling of a component whose content (its children) is larger than its view (its size):
// the scroll position moves the children's origin, drags move the position, and the
// component clips to its rectangle. Owned by the component (UIComponent::EnableScrolling).
#pragma once

#include "engine/core/signal.h"
#include "engine/ui/ui_types.h"

namespace eng::ui {

class UIComponent;

class ScrollPane {
 public:
  ScrollPane(UIComponent* owner, ScrollType type);

  ScrollType scrollType() const { return type_; }
  void SetScrollType(ScrollType type);
  UIComponent* owner() const { return owner_; }

  float posX() const { return pos_.x; }
  float posY() const { return pos_.y; }
  // Positions are clamped to 0..scrollMax; onScroll is raised when the position changes.
  void SetPosX(float x);
  void SetPosY(float y);
  float percX() const;
  float percY() const;
  void SetPercX(float p);
  void SetPercY(float p);
  void ScrollTop() { SetPosY(0.0F); }
  void ScrollBottom() { SetPosY(scrollMaxY()); }

  // The children's bounding box from the content origin (at least the view size).
  Vec2 contentSize() const;
  Vec2 viewSize() const;
  float scrollMaxX() const;
  float scrollMaxY() const;
  bool isDragging() const { return dragging_; }
  // Clamps the position after the content or the view changed size.
  void Refresh();

  Signal<> onScroll;

  // [SECTION] drag, fed by the owner's touch hooks (global points)
  void BeginDrag(Vec2 global);
  // True once the pointer moved past the drag threshold; the position follows from then on.
  bool UpdateDrag(Vec2 global);
  void EndDrag();

 private:
  void SetPos(Vec2 pos);

  UIComponent* owner_;
  ScrollType type_;
  Vec2 pos_{0.0F, 0.0F};
  bool pressed_ = false;
  bool dragging_ = false;
  Vec2 press_local_{0.0F, 0.0F};
  Vec2 press_global_{0.0F, 0.0F};
  Vec2 press_pos_{0.0F, 0.0F};
};

}  // namespace eng::ui
