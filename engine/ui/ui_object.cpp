// Object geometry and the local/parent transform: a point p of the object maps into its
// parent as origin + pivot + M (p - pivot), M = rotation x scale, then the parent's content
// offset (scroll position) is added. With the pivot as anchor, (x, y) is where the pivot sits.
#include "engine/ui/ui_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/tween/tween_manager.h"
#include "engine/ui/controller.h"
#include "engine/ui/ui_component.h"
#include "engine/ui/ui_group.h"
#include "engine/ui/ui_root.h"

namespace eng::ui {

namespace {

// Setters pass the current value as fallback, so a NaN or infinite argument leaves that field as
// it was.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

UIObject::UIObject() = default;

// Relations are raw pointers on both sides, so they must be unhooked before this object's memory
// goes.
UIObject::~UIObject() { DropRelations(); }

UIRoot* UIObject::root() const {
  const UIObject* top = this;
  while (top->parent_ != nullptr) { top = top->parent_; }
  // The topmost ancestor need not be a root: the cast then gives null, which is what being off
  // stage means here.
  return dynamic_cast<UIRoot*>(const_cast<UIObject*>(top));
}

void UIObject::RemoveFromParent() {
  if (parent_ != nullptr) { parent_->RemoveChild(this); }
}

void UIObject::SetXY(float x, float y) {
  x = Finite(x, x_);
  y = Finite(y, y_);
  // An unchanged position raises nothing. Otherwise both fields are stored before the hook and the
  // signal, so listeners read the new position.
  if (x == x_ && y == y_) { return; }
  x_ = x;
  y_ = y;
  HandlePositionChanged();
  onPositionChanged.Emit();
}

void UIObject::SetSize(float width, float height) {
  width = std::max(0.0F, Finite(width, width_));
  height = std::max(0.0F, Finite(height, height_));
  if (width == width_ && height == height_) { return; }
  // Taken after clamping, so followers get the change that really happened: going from 40 to -10
  // stores 0 and passes on -40, not -50.
  const float dw = width - width_;
  const float dh = height - height_;
  width_ = width;
  height_ = height;
  HandleSizeChanged();
  onSizeChanged.Emit();
  const auto dependents = dependents_;  // a follower may drop its relation while resizing
  for (UIObject* d : dependents) {
    // The copy can hold pointers to followers that an earlier step removed or destroyed. Looking
    // each one up in the live list first means such a pointer is compared but never dereferenced.
    if (std::find(dependents_.begin(), dependents_.end(), d) != dependents_.end()) {
      d->OnTargetResized(this, dw, dh);
    }
  }
}

void UIObject::SetPivot(float px, float py, bool as_anchor) {
  pivot_ = {Finite(px, pivot_.x), Finite(py, pivot_.y)};
  pivot_as_anchor_ = as_anchor;
}

void UIObject::SetScale(float sx, float sy) {
  scale_x_ = Finite(sx, scale_x_);
  scale_y_ = Finite(sy, scale_y_);
}

void UIObject::SetRotation(float degrees) { rotation_ = Finite(degrees, rotation_); }

void UIObject::SetAlpha(float alpha) { alpha_ = std::clamp(Finite(alpha, alpha_), 0.0F, 1.0F); }

// The object's own flag, its gear and its group must all allow it. The group is asked the same
// question, so nested groups hide their members too. A gear with an empty page list hides the
// object for as long as its controller lives.
bool UIObject::InternalVisible() const {
  if (!visible_) { return false; }
  if (gear_pages_) {
    if (auto controller = gear_controller_.lock()) {
      const int page = controller->selectedIndex();
      if (std::find(gear_pages_->begin(), gear_pages_->end(), page) == gear_pages_->end()) { return false; }
    }
  }
  if (auto g = group_.lock()) {
    if (g.get() != this && !g->InternalVisible()) { return false; }
  }
  return true;
}

bool UIObject::VisibleInHierarchy() const {
  for (const UIObject* o = this; o != nullptr; o = o->parent_) {
    if (!o->InternalVisible()) { return false; }
  }
  return true;
}

UIGroup* UIObject::group() const { return group_.lock().get(); }

void UIObject::SetGroup(const std::shared_ptr<UIGroup>& group) {
  // An object can't be its own group. A null group takes the object out of the one it had.
  if (group.get() == this) { return; }
  group_ = group;
}

void UIObject::SetDisplayGear(const std::shared_ptr<Controller>& controller, std::vector<int> pages) {
  gear_controller_ = controller;
  gear_pages_ = std::move(pages);
}

void UIObject::ClearDisplayGear() {
  gear_controller_.reset();
  gear_pages_.reset();
}

// [SECTION] relations

void UIObject::AddRelation(UIObject* target, RelationType type) {
  if (target == nullptr || target == this) { return; }
  // One relation per target: a second call only changes the type, so the target lists this object
  // as a dependent just once and resizes it once.
  for (auto& r : relations_) {
    if (r.target == target) {
      r.type = type;
      return;
    }
  }
  relations_.push_back({target, type});
  target->dependents_.push_back(this);
}

void UIObject::RemoveRelation(UIObject* target) {
  if (target == nullptr) { return; }
  std::erase_if(relations_, [target](const Relation& r) { return r.target == target; });
  std::erase(target->dependents_, this);
}

// Adds the target's change to this object's own size, which keeps the difference between them.
// With a target going from 100 to 150 wide, an 80 wide follower becomes 130. Type Height leaves
// the width alone, type Width leaves the height alone, and other types follow both. SetSize then
// passes the change on to this object's own followers.
void UIObject::OnTargetResized(UIObject* target, float dw, float dh) {
  for (const auto& r : relations_) {
    if (r.target != target) { continue; }
    const float w = r.type == RelationType::Height ? width_ : width_ + dw;
    const float h = r.type == RelationType::Width ? height_ : height_ + dh;
    SetSize(w, h);
  }
}

// Clears both directions: this object leaves its targets' dependent lists, and its followers
// forget it as a target. Each side does this on its way out, which is why the stored pointers can
// be followed here.
void UIObject::DropRelations() {
  for (const auto& r : relations_) { std::erase(r.target->dependents_, this); }
  relations_.clear();
  for (UIObject* d : dependents_) {
    std::erase_if(d->relations_, [this](const Relation& r) { return r.target == this; });
  }
  dependents_.clear();
}

// [SECTION] coordinates

Vec2 UIObject::LocalToParent(Vec2 local) const {
  const Vec2 pivot_point{pivot_.x * width_, pivot_.y * height_};
  // origin is the unscaled top-left corner. At (10, 20) with size 100 x 40 and pivot (0.5, 0.5) it
  // is (10, 20), or (-40, 0) when the pivot is the anchor.
  const Vec2 origin = pivot_as_anchor_ ? Vec2{x_, y_} - pivot_point : Vec2{x_, y_};
  Vec2 d = local - pivot_point;
  // Scale comes before rotation; ParentToLocal undoes them in the opposite order. With the numbers
  // above, no anchor and scale 2, local (0, 0) lies (-50, -20) from the pivot, becomes (-100,
  // -40), and lands at (-40, 0) before the content offset.
  d = {d.x * scale_x_, d.y * scale_y_};
  if (rotation_ != 0.0F) {
    const float rad = rotation_ * std::numbers::pi_v<float> / 180.0F;
    const float c = std::cos(rad);
    const float s = std::sin(rad);
    d = {d.x * c - d.y * s, d.x * s + d.y * c};
  }
  Vec2 p = origin + pivot_point + d;
  if (parent_ != nullptr) { p += parent_->ContentOffset(); }
  return p;
}

// The steps of LocalToParent backwards: content offset off, pivot off, turn by the negative angle,
// divide by the scale. A change to one method needs the matching change in the other.
Vec2 UIObject::ParentToLocal(Vec2 point) const {
  const Vec2 pivot_point{pivot_.x * width_, pivot_.y * height_};
  const Vec2 origin = pivot_as_anchor_ ? Vec2{x_, y_} - pivot_point : Vec2{x_, y_};
  Vec2 p = point;
  if (parent_ != nullptr) { p -= parent_->ContentOffset(); }
  Vec2 d = p - origin - pivot_point;
  if (rotation_ != 0.0F) {
    const float rad = -rotation_ * std::numbers::pi_v<float> / 180.0F;
    const float c = std::cos(rad);
    const float s = std::sin(rad);
    d = {d.x * c - d.y * s, d.x * s + d.y * c};
  }
  // A zero scale has no inverse: the point then maps onto the pivot.
  d = {scale_x_ != 0.0F ? d.x / scale_x_ : 0.0F, scale_y_ != 0.0F ? d.y / scale_y_ : 0.0F};
  return pivot_point + d;
}

Vec2 UIObject::LocalToGlobal(Vec2 local) const {
  Vec2 p = local;
  // Applies the topmost object's own mapping as well, unlike LocalToRoot, which stops just short
  // of it.
  for (const UIObject* o = this; o != nullptr; o = o->parent_) { p = o->LocalToParent(p); }
  return p;
}

Vec2 UIObject::GlobalToLocal(Vec2 global) const { return IntoLocal(global, false); }

// Down the parent chain from its top (or from the root, whose own mapping is then left out):
// the ancestors' mappings first, by recursion rather than a list of the chain.
Vec2 UIObject::IntoLocal(Vec2 point, bool below_top) const {
  if (parent_ == nullptr) { return below_top ? point : ParentToLocal(point); }
  return ParentToLocal(parent_->IntoLocal(point, below_top));
}

Vec2 UIObject::LocalToRoot(Vec2 local) const {
  Vec2 p = local;
  for (const UIObject* o = this; o != nullptr && o->parent_ != nullptr; o = o->parent_) {
    p = o->LocalToParent(p);
  }
  return p;
}

Vec2 UIObject::RootToLocal(Vec2 root_point) const { return IntoLocal(root_point, true); }

Rect UIObject::LocalToGlobalRect(const Rect& local) const {
  // All four corners are needed, since rotation or a negative scale can make a different corner
  // the leftmost or topmost one.
  const Vec2 corners[4] = {LocalToGlobal({local.x, local.y}), LocalToGlobal({local.x + local.width, local.y}),
                           LocalToGlobal({local.x, local.y + local.height}),
                           LocalToGlobal({local.x + local.width, local.y + local.height})};
  Vec2 lo = corners[0];
  Vec2 hi = corners[0];
  for (const auto& c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vec2 UIObject::TransformPoint(Vec2 local, const UIObject* target) const {
  // Goes through global space, so the two objects need no common parent below the top.
  const Vec2 global = LocalToGlobal(local);
  return target != nullptr ? target->GlobalToLocal(global) : global;
}

bool UIObject::ContainsLocal(Vec2 local) const {
  // All four edges count as inside, so a point on the border shared by two touching objects lies
  // in both.
  return local.x >= 0.0F && local.y >= 0.0F && local.x <= width_ && local.y <= height_;
}

// [SECTION] placement

void UIObject::Center() {
  const UIObject* target = parent_;
  if (target == nullptr) { target = &UIRoot::Inst(); }
  float x = (target->width() - width_) * 0.5F;
  float y = (target->height() - height_) * 0.5F;
  // As an anchor, x and y place the pivot, so its offset is added back. A 100 wide object in a 400
  // wide parent gets x 150, or 200 with an anchored pivot of 0.5; it looks the same either way.
  if (pivot_as_anchor_) {
    x += pivot_.x * width_;
    y += pivot_.y * height_;
  }
  SetXY(x, y);
}

void UIObject::MakeFullScreen() {
  const UIRoot* r = root();
  if (r == nullptr) { r = &UIRoot::Inst(); }
  // Only the size changes; the position stays as it was.
  SetSize(r->width(), r->height());
}

// [SECTION] events and disposal

Signal<EventContext&>::Token UIObject::OnClick(std::function<void()> fn) {
  // An empty function still connects and yields a token, but its clicks do nothing.
  return onClick.Connect([fn = std::move(fn)](EventContext&) {
    if (fn) { fn(); }
  });
}

void UIObject::Dispose() {
  if (disposed_) { return; }
  // Set first, so a Dispose call that comes back in while the steps below run returns at once.
  disposed_ = true;
  const auto keep_alive = weak_from_this().lock();  // the parent may hold the last reference
  // Leaves the tree while the listeners are still connected; they are cleared only at the end.
  RemoveFromParent();
  DropRelations();
  tween::TweenManager::Current().Kill(this, false);
  onClick.Clear();
  onTouchBegin.Clear();
  onTouchMove.Clear();
  onTouchEnd.Clear();
  onSizeChanged.Clear();
  onPositionChanged.Clear();
}

}  // namespace eng::ui
