// Child list rules, look-ups by name, and the scroll pane's touch wiring.
#include "engine/ui/ui_component.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/ui/controller.h"
#include "engine/ui/scroll_pane.h"
#include "engine/ui/transition.h"
#include "engine/ui/ui_root.h"

namespace eng::ui {

UIComponent::UIComponent() = default;

UIComponent::~UIComponent() {
  for (auto& child : children_) {
    child->parent_ = nullptr;  // children kept elsewhere live on, unparented
  }
}

// [SECTION] children

UIObject* UIComponent::AddChild(const UIObjectPtr& child) { return AddChildAt(child, numChildren()); }

// A child already in this list is only moved; any other is taken from its old parent and inserted.
// Null comes back when the child is refused.
UIObject* UIComponent::AddChildAt(const UIObjectPtr& child, int index) {
  if (child == nullptr) {
    log::Error("UIComponent '" + name() + "': AddChild of a null object");
    return nullptr;
  }
  if (child.get() == this) {
    log::Error("UIComponent '" + name() + "': cannot add a component to itself");
    return nullptr;
  }
  // An ancestor placed below its own descendant would close a loop, and the parent walk in
  // IsAncestorOf would never end.
  if (auto* as_component = dynamic_cast<UIComponent*>(child.get());
      as_component != nullptr && as_component->IsAncestorOf(this)) {
    log::Error("UIComponent '" + name() + "': cannot add its ancestor '" + child->name() + "' as a child");
    return nullptr;
  }
  if (child->parent_ == this) {
    // Taken out, then inserted in front of the object now at index (the end past the last): a
    // caller that names the index of a sibling gets the child directly beneath that sibling,
    // whichever side the child came from.
    const int old_index = GetChildIndex(child.get());
    int target = std::clamp(index, 0, numChildren());
    // Taking the child out shifts later siblings down by one. With A B C D, moving A to index 2
    // (C) gives target 1 and B A C D; moving D to index 1 (B) needs no correction and gives A D B
    // C.
    if (old_index < target) { --target; }
    if (target != old_index) {
      UIObjectPtr keep = children_[static_cast<size_t>(old_index)];
      children_.erase(children_.begin() + old_index);
      children_.insert(children_.begin() + target, std::move(keep));
      HandleChildrenChanged();
    }
    return child.get();
  }
  const int count = numChildren();
  if (index < 0 || index > count) {
    log::Error("UIComponent '" + name() + "': child index " + std::to_string(index) + " out of range 0.." +
               std::to_string(count) + "; clamped");
    index = std::clamp(index, 0, count);
  }
  // The old parent lets go first because RemoveChildAt clears parent_; done after the insertion,
  // it would wipe the new link.
  if (child->parent_ != nullptr) { child->parent_->RemoveChild(child.get()); }
  children_.insert(children_.begin() + index, child);
  child->parent_ = this;
  HandleChildrenChanged();
  // The new child can change the content's bounding box, so the scroll position is clamped again.
  // The reorder above leaves that box alone and skips this.
  if (scroll_pane_) { scroll_pane_->Refresh(); }
  return child.get();
}

// An object that is not a child here gives null without an error, unlike a bad index in
// RemoveChildAt.
UIObjectPtr UIComponent::RemoveChild(UIObject* child, bool dispose) {
  const int index = GetChildIndex(child);
  if (index < 0) { return nullptr; }
  return RemoveChildAt(index, dispose);
}

UIObjectPtr UIComponent::RemoveChildAt(int index, bool dispose) {
  if (index < 0 || index >= numChildren()) {
    log::Error("UIComponent '" + name() + "': RemoveChildAt index " + std::to_string(index) +
               " out of range");
    return nullptr;
  }
  // This copy keeps the child alive through the erase and the disposal; the caller then receives
  // it and decides how long it lives.
  UIObjectPtr child = children_[static_cast<size_t>(index)];
  children_.erase(children_.begin() + index);
  child->parent_ = nullptr;
  if (dispose) { child->Dispose(); }
  HandleChildrenChanged();
  if (scroll_pane_) { scroll_pane_->Refresh(); }
  return child;
}

void UIComponent::RemoveChildren(bool dispose) {
  // Taking the last child each time shifts no others. Each removal still runs
  // HandleChildrenChanged and the pane refresh.
  while (!children_.empty()) { RemoveChildAt(numChildren() - 1, dispose); }
}

UIObject* UIComponent::GetChildAt(int index) const {
  if (index < 0 || index >= numChildren()) { return nullptr; }
  return children_[static_cast<size_t>(index)].get();
}

// The temporary shared pointer ends here, but the child list still owns the object behind the
// returned raw pointer.
UIObject* UIComponent::GetChild(std::string_view name) const { return GetChildShared(name).get(); }

// With duplicate names the first in list order wins.
UIObjectPtr UIComponent::GetChildShared(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name() == name) { return c; }
  }
  return nullptr;
}

// Descends one name per dot: "panel.title" finds "panel" here, then "title" among its children. A
// child whose own name contains a dot cannot be reached this way.
UIObject* UIComponent::GetChildByPath(std::string_view path) const {
  const UIComponent* current = this;
  UIObject* found = nullptr;
  while (true) {
    const size_t dot = path.find('.');
    const std::string_view head = path.substr(0, dot);
    // The previous name matched an object that is not a component, so it has no children to
    // search.
    if (current == nullptr) { return nullptr; }
    found = current->GetChild(head);
    if (found == nullptr || dot == std::string_view::npos) { return found; }
    current = dynamic_cast<UIComponent*>(found);
    path = path.substr(dot + 1);
  }
}

int UIComponent::GetChildIndex(const UIObject* child) const {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child) { return static_cast<int>(i); }
  }
  return -1;
}

// Here index is the final position, not the sibling to go beneath as in AddChildAt: with A B C D,
// moving A to 2 gives B C A D.
void UIComponent::SetChildIndex(UIObject* child, int index) {
  const int old_index = GetChildIndex(child);
  if (old_index < 0) { return; }
  index = std::clamp(index, 0, numChildren() - 1);
  if (index == old_index) { return; }
  UIObjectPtr keep = children_[static_cast<size_t>(old_index)];
  children_.erase(children_.begin() + old_index);
  children_.insert(children_.begin() + index, std::move(keep));
  HandleChildrenChanged();
}

// The walk starts at the parent, so an object is not its own ancestor; AddChildAt tests for that
// case separately.
bool UIComponent::IsAncestorOf(const UIObject* obj) const {
  for (const UIObject* o = obj != nullptr ? obj->parent() : nullptr; o != nullptr; o = o->parent()) {
    if (o == this) { return true; }
  }
  return false;
}

// [SECTION] controllers and transitions

Controller* UIComponent::AddController(std::shared_ptr<Controller> controller) {
  if (!controller) { return nullptr; }
  controllers_.push_back(std::move(controller));
  return controllers_.back().get();
}

Controller* UIComponent::GetController(std::string_view name) const {
  return GetControllerShared(name).get();
}

std::shared_ptr<Controller> UIComponent::GetControllerShared(std::string_view name) const {
  for (const auto& c : controllers_) {
    if (c->name() == name) { return c; }
  }
  return nullptr;
}

Transition* UIComponent::AddTransition(std::shared_ptr<Transition> transition) {
  if (!transition) { return nullptr; }
  transitions_.push_back(std::move(transition));
  return transitions_.back().get();
}

Transition* UIComponent::GetTransition(std::string_view name) const {
  for (const auto& t : transitions_) {
    if (t->name() == name) { return t.get(); }
  }
  return nullptr;
}

// [SECTION] scrolling

ScrollPane* UIComponent::EnableScrolling(ScrollType type) {
  // A later call keeps the existing pane, its position and its type; the type argument counts only
  // on creation.
  if (!scroll_pane_) { scroll_pane_ = std::make_unique<ScrollPane>(this, type); }
  clipping_ = true;
  return scroll_pane_.get();
}

Vec2 UIComponent::ContentOffset() const {
  if (!scroll_pane_) { return {0.0F, 0.0F}; }
  // Negated because scrolling down by 30 moves the children up by 30.
  return {-scroll_pane_->posX(), -scroll_pane_->posY()};
}

void UIComponent::HandleTouchBegin(EventContext& context) {
  if (scroll_pane_) { scroll_pane_->BeginDrag(context.position); }
}

void UIComponent::HandleTouchMove(EventContext& context) {
  if (scroll_pane_ && scroll_pane_->UpdateDrag(context.position)) {
    // Once the touch has become a scroll, its release must not also count as a click.
    if (UIRoot* r = root()) { r->CancelClick(); }
    context.StopPropagation();  // the innermost pane that scrolls takes the drag
  }
}

void UIComponent::HandleTouchEnd(EventContext& /*context*/) {
  if (scroll_pane_) { scroll_pane_->EndDrag(); }
}

void UIComponent::FinishConstruct() {
  // Parts are bound first, so OnConstruct can already use them.
  BindParts();
  OnConstruct();
}

void UIComponent::Dispose() {
  if (isDisposed()) { return; }
  // Holds a shared reference, if one exists, so that a child's disposal dropping the last outside
  // one cannot destroy this object midway.
  const auto keep_alive = weak_from_this().lock();
  // Running plays end where they are, without jumping to their end values or calling their
  // completion callbacks.
  for (auto& t : transitions_) { t->Stop(false, false); }
  // The list is moved out before the loop, so disposal code that looks at this component finds no
  // children and cannot change the list being walked.
  auto kids = std::move(children_);
  children_.clear();
  for (auto& child : kids) {
    child->parent_ = nullptr;
    child->Dispose();
  }
  UIObject::Dispose();
}

}  // namespace eng::ui
