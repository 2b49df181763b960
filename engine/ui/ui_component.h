// A container of UI objects with controllers and transitions: the kind every package
// component, view and popup is made of. Children are drawn in list order (last on top).
// Subclasses made for a package item (binder classes) find their named parts in OnConstruct.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/ui_object.h"

namespace eng::ui {

class Controller;
class Transition;
class ScrollPane;

class UIComponent : public UIObject {
 public:
  UIComponent();
  ~UIComponent() override;

  // [SECTION] children. Adding an object that already is a child of this container moves it
  // (append = top); one of another container is taken from there first. A container cannot
  // take itself or one of its ancestors.
  UIObject* AddChild(const UIObjectPtr& child);
  // index is clamped to 0..numChildren (a bad index is logged). An object already a child is
  // taken out and inserted in front of the object at index, not moved to index: "beneath the
  // sibling at index" holds from both sides. SetChildIndex moves to a final index.
  UIObject* AddChildAt(const UIObjectPtr& child, int index);
  // Removing an object that is not a child does nothing and returns null.
  UIObjectPtr RemoveChild(UIObject* child, bool dispose = false);
  UIObjectPtr RemoveChildAt(int index, bool dispose = false);
  void RemoveChildren(bool dispose = false);
  int numChildren() const { return static_cast<int>(children_.size()); }
  const std::vector<UIObjectPtr>& children() const { return children_; }
  UIObject* GetChildAt(int index) const;
  // First direct child with this name, or null.
  UIObject* GetChild(std::string_view name) const;
  UIObjectPtr GetChildShared(std::string_view name) const;
  template <class T>
  T* GetChild(std::string_view name) const {
    return dynamic_cast<T*>(GetChild(name));
  }
  // Names separated by '.', each a direct child of the previous one ("panel.b_btn_ok").
  UIObject* GetChildByPath(std::string_view path) const;
  int GetChildIndex(const UIObject* child) const;  // -1 when not a child
  void SetChildIndex(UIObject* child, int index);
  bool IsAncestorOf(const UIObject* obj) const;

  // [SECTION] controllers and transitions, owned by the component
  Controller* AddController(std::shared_ptr<Controller> controller);
  Controller* GetController(std::string_view name) const;
  std::shared_ptr<Controller> GetControllerShared(std::string_view name) const;
  const std::vector<std::shared_ptr<Controller>>& controllers() const { return controllers_; }
  Transition* AddTransition(std::shared_ptr<Transition> transition);
  Transition* GetTransition(std::string_view name) const;
  const std::vector<std::shared_ptr<Transition>>& transitions() const { return transitions_; }

  // [SECTION] touches and clipping
  // Opaque: touches on empty parts of the component hit it; off: they pass through to what
  // lies below. On by default.
  bool opaque() const { return opaque_; }
  void SetOpaque(bool opaque) { opaque_ = opaque; }
  // Children are drawn and hit only inside the component's rectangle.
  bool clipping() const { return clipping_; }
  void SetClipping(bool clip) { clipping_ = clip; }

  // [SECTION] scrolling: a scroll pane makes the content (children) larger than the view.
  ScrollPane* scrollPane() const { return scroll_pane_.get(); }
  ScrollPane* EnableScrolling(ScrollType type);
  // Where the children's origin sits in this component's space (minus the scroll position).
  Vec2 ContentOffset() const;

  // Called once after the package has built the component (children, controllers,
  // transitions, gears): binder classes look up their named parts here.
  virtual void OnConstruct() {}
  // Run by the package builder when the component is complete: BindParts, then OnConstruct.
  // Components assembled in code call it after adding their parts.
  void FinishConstruct();

  void Dispose() override;

  void HandleTouchBegin(EventContext& context) override;
  void HandleTouchMove(EventContext& context) override;
  void HandleTouchEnd(EventContext& context) override;

 protected:
  // Called after the child list changed (lists lay out their items here).
  virtual void HandleChildrenChanged() {}
  // Kinds find their standard parts here ("title", "icon", "bar", "grip").
  virtual void BindParts() {}

 private:
  std::vector<UIObjectPtr> children_;
  std::vector<std::shared_ptr<Controller>> controllers_;
  std::vector<std::shared_ptr<Transition>> transitions_;
  std::unique_ptr<ScrollPane> scroll_pane_;
  bool opaque_ = true;
  bool clipping_ = false;
};

using UIComponentPtr = std::shared_ptr<UIComponent>;

}  // namespace eng::ui
