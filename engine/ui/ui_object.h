// The base of every UI object: geometry (position, size, pivot, scale, rotation), look
// (alpha, visible, colour, batching), touch flags, name, group, display gear, size relations,
// touch and click events, and conversions between local, global and root coordinates.
// Ownership: objects are shared (std::make_shared); a container holds its children by
// shared_ptr and a child only points back at its parent, so an object taken out of the tree
// and kept by game code (pooled UI) stays alive. Listeners that capture an object should
// capture it weakly or by raw pointer, or the object keeps itself alive.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/rect.h"
#include "engine/ui/ui_types.h"

namespace eng::ui {

class UIComponent;
class UIGroup;
class UIRoot;
class Controller;

class UIObject : public std::enable_shared_from_this<UIObject> {
 public:
  UIObject();
  UIObject(const UIObject&) = delete;
  UIObject& operator=(const UIObject&) = delete;
  virtual ~UIObject();

  // [SECTION] identity and tree
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The package item this object was made from ("" for objects made in code).
  const std::string& resourceURL() const { return resource_url_; }
  void SetResourceURL(std::string url) { resource_url_ = std::move(url); }
  UIComponent* parent() const { return parent_; }
  // The root this object is shown under, or null while it is off stage.
  UIRoot* root() const;
  bool onStage() const { return root() != nullptr; }
  void RemoveFromParent();

  // [SECTION] geometry, in the parent's units
  float x() const { return x_; }
  float y() const { return y_; }
  Vec2 xy() const { return {x_, y_}; }
  void SetXY(float x, float y);
  void SetX(float x) { SetXY(x, y_); }
  void SetY(float y) { SetXY(x_, y); }
  float width() const { return width_; }
  float height() const { return height_; }
  Vec2 size() const { return {width_, height_}; }
  // Negative sizes are taken as 0. Objects related to this one by a size relation follow.
  void SetSize(float width, float height);
  void SetWidth(float width) { SetSize(width, height_); }
  void SetHeight(float height) { SetSize(width_, height); }
  // Pivot in fractions of the size (0..1); scale and rotation turn around it. As an anchor,
  // x and y place the pivot instead of the top-left corner.
  Vec2 pivot() const { return pivot_; }
  bool pivotAsAnchor() const { return pivot_as_anchor_; }
  void SetPivot(float px, float py, bool as_anchor = false);
  float scaleX() const { return scale_x_; }
  float scaleY() const { return scale_y_; }
  void SetScale(float sx, float sy);
  float rotation() const { return rotation_; }  // degrees, clockwise on screen
  void SetRotation(float degrees);

  // [SECTION] look
  float alpha() const { return alpha_; }
  void SetAlpha(float alpha);  // clamped to 0..1
  bool visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  // Visible flag, display gear and group all allow it (parents not considered).
  bool InternalVisible() const;
  // InternalVisible here and in every parent up to the top.
  bool VisibleInHierarchy() const;
  bool touchable() const { return touchable_; }
  void SetTouchable(bool touchable) { touchable_ = touchable; }
  // Draw-call batching of this object's subtree (a renderer hint).
  bool batching() const { return batching_; }
  void SetBatching(bool batching) { batching_ = batching; }
  // The colour the kind draws with (graph fill, image tint, text colour); white elsewhere.
  virtual Color color() const { return Color::White(); }
  virtual void SetColor(const Color& /*color*/) {}
  const std::string& tooltips() const { return tooltips_; }
  void SetTooltips(std::string text) { tooltips_ = std::move(text); }

  // [SECTION] group and display gear
  UIGroup* group() const;
  void SetGroup(const std::shared_ptr<UIGroup>& group);
  // Shown only while controller's selected page is one of pages (indices). The controller is
  // held weakly; when it is gone the gear no longer hides the object.
  void SetDisplayGear(const std::shared_ptr<Controller>& controller, std::vector<int> pages);
  void ClearDisplayGear();
  bool HasDisplayGear() const { return gear_pages_.has_value(); }

  // [SECTION] relations: this object keeps its size difference to target when target resizes.
  // target is usually the root or the parent; the link drops itself when either side dies.
  void AddRelation(UIObject* target, RelationType type);
  void RemoveRelation(UIObject* target);

  // [SECTION] coordinates
  Vec2 LocalToParent(Vec2 local) const;
  Vec2 ParentToLocal(Vec2 point) const;
  Vec2 LocalToGlobal(Vec2 local) const;
  Vec2 GlobalToLocal(Vec2 global) const;
  // Root coordinates: design units, top-left of the root. Off stage, the topmost ancestor's space.
  Vec2 LocalToRoot(Vec2 local) const;
  Vec2 RootToLocal(Vec2 root_point) const;
  // A local rectangle's bounding box in global coordinates.
  Rect LocalToGlobalRect(const Rect& local) const;
  // A point of this object's local space in target's local space (null: global).
  Vec2 TransformPoint(Vec2 local, const UIObject* target) const;
  // Whether a local point lies in the object's rectangle (0..width, 0..height).
  bool ContainsLocal(Vec2 local) const;

  // [SECTION] placement helpers
  // Centres the object in its parent (or the root when it has none).
  void Center();
  // Sizes the object to the root (the current engine's root when off stage).
  void MakeFullScreen();

  // [SECTION] events
  UIEvent onClick;
  UIEvent onTouchBegin;
  UIEvent onTouchMove;
  UIEvent onTouchEnd;
  Signal<> onSizeChanged;
  Signal<> onPositionChanged;
  // onClick without the event payload.
  Signal<EventContext&>::Token OnClick(std::function<void()> fn);

  // Takes the object out of its parent, drops its listeners, relations and tweens; a
  // container disposes its children. The object stays valid (and inert) while referenced.
  virtual void Dispose();
  bool isDisposed() const { return disposed_; }

  template <class T>
  T* As() {
    return dynamic_cast<T*>(this);
  }

  // [SECTION] touch hooks, called by the root while a touch bubbles through this object
  // (before the object's own listeners); kinds override them for pressed looks, drags, clicks.
  virtual void HandleTouchBegin(EventContext& /*context*/) {}
  virtual void HandleTouchMove(EventContext& /*context*/) {}
  virtual void HandleTouchEnd(EventContext& /*context*/) {}
  virtual void HandleClick(EventContext& /*context*/) {}

 protected:
  virtual void HandleSizeChanged() {}
  virtual void HandlePositionChanged() {}

 private:
  friend class UIComponent;
  struct Relation {
    UIObject* target;
    RelationType type;
  };
  void OnTargetResized(UIObject* target, float dw, float dh);
  void DropRelations();
  // A point of the parent chain's top space (below_top: the root's, the top left out) in local space.
  Vec2 IntoLocal(Vec2 point, bool below_top) const;

  std::string name_;
  std::string resource_url_;
  UIComponent* parent_ = nullptr;
  float x_ = 0.0F;
  float y_ = 0.0F;
  float width_ = 0.0F;
  float height_ = 0.0F;
  Vec2 pivot_{0.0F, 0.0F};
  bool pivot_as_anchor_ = false;
  float scale_x_ = 1.0F;
  float scale_y_ = 1.0F;
  float rotation_ = 0.0F;
  float alpha_ = 1.0F;
  bool visible_ = true;
  bool touchable_ = true;
  bool batching_ = false;
  bool disposed_ = false;
  std::string tooltips_;
  std::weak_ptr<UIGroup> group_;
  std::weak_ptr<Controller> gear_controller_;
  std::optional<std::vector<int>> gear_pages_;
  std::vector<Relation> relations_;    // targets this object follows
  std::vector<UIObject*> dependents_;  // objects that follow this one
};

using UIObjectPtr = std::shared_ptr<UIObject>;

}  // namespace eng::ui
