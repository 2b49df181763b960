// Root scaling, hit testing, touch and click dispatch, tooltips, and the engine binding: a
// component on "[UIRoot]" (kept across scene loads) feeds the engine's pointer to the root
// and advances it each frame; it is the root's owner, so the root goes with the engine.
#include "engine/ui/ui_root.h"

#include <algorithm>
#include <exception>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/engine_driver.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/platform/app_options.h"
#include "engine/ui/ui_config.h"
#include "engine/ui/ui_group.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_movie_clip.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_text_field.h"

namespace eng::ui {

namespace {

class UIRootDriver : public Component {
 public:
  std::string TypeName() const override { return "UIRootDriver"; }
  void Awake() override {
    engine_ = &Engine::Get();
    // The root must exist before SyncScreen, which reads its size.
    root_ = std::make_shared<UIRoot>();
    SyncScreen();
  }
  void Update() override {
    // Size first, then input, then time: the pointer is handled at this frame's scale, and a press
    // made in this frame already counts towards the tooltip hold.
    SyncScreen();
    root_->ProcessInput(engine_->input());
    root_->Advance(engine_->time().deltaTime);
  }
  void OnDestroy() override {
    ForgetEngineDriver(*engine_, this);
    if (root_) { root_->Dispose(); }
  }
  const std::shared_ptr<UIRoot>& root() const { return root_; }

 private:
  void SyncScreen() {
    const Screen& screen = engine_->screen();
    // Rescales only when the size differs, so an unchanged screen costs one comparison per frame.
    if (screen.width != root_->screenWidth() || screen.height != root_->screenHeight()) {
      root_->ApplyScreenSize(screen.width, screen.height);
    }
  }
  Engine* engine_ = nullptr;
  std::shared_ptr<UIRoot> root_;
};

// Finds the innermost object under a point given in the parent's coordinates, converting it to
// local ones at each level. An invisible, untouchable or disposed object hides its whole subtree
// from touches.
UIObject* HitObject(UIObject* obj, Vec2 point_in_parent) {
  if (obj == nullptr || obj->isDisposed() || !obj->InternalVisible() || !obj->touchable()) { return nullptr; }
  if (dynamic_cast<UIGroup*>(obj) != nullptr) { return nullptr; }
  const Vec2 local = obj->ParentToLocal(point_in_parent);
  const bool inside = obj->ContainsLocal(local);
  auto* comp = dynamic_cast<UIComponent*>(obj);
  if (comp == nullptr) { return inside ? obj : nullptr; }
  // Without clipping the search goes on, since children may reach outside their component's bounds
  // and still be hit there.
  if (comp->clipping() && !inside) { return nullptr; }
  // From the last child to the first, so where siblings overlap the later one gets the touch.
  for (int i = comp->numChildren() - 1; i >= 0; --i) {
    if (UIObject* hit = HitObject(comp->GetChildAt(i), local)) { return hit; }
  }
  // A component that is not opaque returns null for its empty areas, which lets the caller try the
  // siblings below it.
  return comp->opaque() && inside ? comp : nullptr;
}

}  // namespace

UIRoot::UIRoot() {
  SetName("UIRoot");
  // Touches that meet no child must hit nothing rather than the root.
  SetOpaque(false);
  if (Engine* engine = Engine::Current()) {
    screen_width_ = engine->screen().width;
    screen_height_ = engine->screen().height;
  } else {
    screen_width_ = AppOptions::Current().design_width;
    screen_height_ = AppOptions::Current().design_height;
  }
  ApplyScale();
}

std::shared_ptr<UIRoot> UIRoot::InstShared() {
  Engine* engine = Engine::Current();
  if (engine == nullptr) {
    // With no engine there is no driver to own a root, so one shared static root serves every such
    // call. It is separate from the root an engine's driver holds.
    static const std::shared_ptr<UIRoot> detached = std::make_shared<UIRoot>();
    return detached;
  }
  return EngineDriver<UIRootDriver>(*engine, "[UIRoot]").root();
}

UIRoot& UIRoot::Inst() { return *InstShared(); }

// [SECTION] scale and size

void UIRoot::SetContentScaleFactor(int design_width, int design_height) {
  if (design_width <= 0 || design_height <= 0) {
    log::Error("UIRoot.SetContentScaleFactor: design size " + std::to_string(design_width) + " x " +
               std::to_string(design_height) + " is not positive; ignored");
    return;
  }
  design_width_ = design_width;
  design_height_ = design_height;
  ApplyScale();
}

void UIRoot::ApplyScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    log::Error("UIRoot.ApplyScreenSize: screen size " + std::to_string(width) + " x " +
               std::to_string(height) + " is not positive; ignored");
    return;
  }
  screen_width_ = width;
  screen_height_ = height;
  ApplyScale();
}

// Takes the smaller ratio so that the whole design area fits, then sizes the root to cover the
// screen. Design 1000 x 500 on screen 2000 x 1500 gives ratios 2 and 3, scale 2 and root size 1000
// x 750. Without a positive design size the scale is 1.
void UIRoot::ApplyScale() {
  float scale = 1.0F;
  if (design_width_ > 0 && design_height_ > 0) {
    scale = std::min(static_cast<float>(screen_width_) / static_cast<float>(design_width_),
                     static_cast<float>(screen_height_) / static_cast<float>(design_height_));
  }
  SetScale(scale, scale);
  SetSize(static_cast<float>(screen_width_) / scale, static_cast<float>(screen_height_) / scale);
}

// [SECTION] touches

UIObject* UIRoot::HitTest(Vec2 global) const {
  if (!touchable()) { return nullptr; }
  auto* self = const_cast<UIRoot*>(this);
  return HitObject(self, global);
}

// Runs from the target out to its topmost ancestor; a null target gives an empty chain. The links
// are weak, so a listener may destroy objects while the chain is in use.
UIRoot::Chain UIRoot::ChainOf(UIObject* target) const {
  Chain chain;
  for (UIObject* o = target; o != nullptr; o = o->parent()) { chain.push_back(o->weak_from_this()); }
  return chain;
}

// Bubbles one event outwards. Each object's own handler runs before its listeners, and exceptions
// from either are logged so that the remaining objects still get the event.
void UIRoot::Dispatch(const Chain& chain, Phase phase, Vec2 global, UIObject* initiator) {
  EventContext context;
  context.initiator = initiator;
  context.position = global;
  const auto on_error = [](std::exception_ptr error) {
    log::Exception("UI event listener threw: " + log::ExceptionText(error));
  };
  for (const auto& weak : chain) {
    // The strong reference keeps the object alive through its handler and listeners, even if one
    // of them drops it from the tree.
    const UIObjectPtr obj = weak.lock();
    if (!obj || obj->isDisposed()) { continue; }
    context.sender = obj.get();
    try {
      switch (phase) {
        case Phase::Begin:
          obj->HandleTouchBegin(context);
          break;
        case Phase::Move:
          obj->HandleTouchMove(context);
          break;
        case Phase::End:
          obj->HandleTouchEnd(context);
          break;
        case Phase::Click:
          obj->HandleClick(context);
          break;
      }
    } catch (...) { on_error(std::current_exception()); }
    // A handler that stops the event also keeps it from the object's own listeners, not just from
    // its ancestors.
    if (context.stopped) { break; }
    UIEvent& event = phase == Phase::Begin  ? obj->onTouchBegin
                     : phase == Phase::Move ? obj->onTouchMove
                     : phase == Phase::End  ? obj->onTouchEnd
                                            : obj->onClick;
    event.EmitCatching(on_error, context);
    if (context.stopped) { break; }
  }
}

void UIRoot::ProcessInput(const Input& input) {
  ProcessTouch(input.GetMouseButton(0), input.mousePosition());
}

// Turns the polled button state into events by comparing it with pointer_down_: a press, moves
// while held, then a release with a possible click.
void UIRoot::ProcessTouch(bool down, Vec2 screen) {
  const Vec2 global = ScreenToGlobal(screen);
  if (down && !pointer_down_) {
    pointer_down_ = true;
    last_global_ = global;
    click_cancelled_ = false;
    UIObject* target = HitTest(global);
    // Fixed for the whole press: moves and the release go to these objects even when the pointer
    // has left them.
    press_chain_ = ChainOf(target);
    tooltip_owner_.reset();
    hold_time_ = 0.0F;
    // The nearest object with a tooltip text wins, so a child without one shows its parent's.
    for (UIObject* o = target; o != nullptr; o = o->parent()) {
      if (!o->tooltips().empty()) {
        tooltip_owner_ = o->weak_from_this();
        break;
      }
    }
    Dispatch(press_chain_, Phase::Begin, global, target);
    return;
  }
  if (down && pointer_down_) {
    if (global != last_global_) {
      last_global_ = global;
      const UIObjectPtr target = press_chain_.empty() ? nullptr : press_chain_.front().lock();
      Dispatch(press_chain_, Phase::Move, global, target.get());
    }
    return;
  }
  if (!down && pointer_down_) {
    pointer_down_ = false;
    // Taken into a local first, so a listener that starts another press cannot change the chain
    // being walked.
    const Chain pressed = std::move(press_chain_);
    press_chain_.clear();
    HideTooltips();
    tooltip_owner_.reset();
    const UIObjectPtr initiator = pressed.empty() ? nullptr : pressed.front().lock();
    Dispatch(pressed, Phase::End, global, initiator.get());
    // Tested after the End dispatch, so a cancel made by an End listener still counts. A null
    // initiator means the press hit nothing or its target has been destroyed.
    if (click_cancelled_ || !initiator) { return; }
    // Click: objects under the pointer at both press and release, innermost first.
    UIObject* released_on = HitTest(global);
    Chain clicked;
    // Press on button A and release on B, both in panel P: P and its ancestors are clicked, A and
    // B are not.
    for (const auto& weak : pressed) {
      const UIObjectPtr obj = weak.lock();
      if (!obj) { continue; }
      for (UIObject* o = released_on; o != nullptr; o = o->parent()) {
        if (o == obj.get()) {
          clicked.push_back(weak);
          break;
        }
      }
    }
    Dispatch(clicked, Phase::Click, global, initiator.get());
  }
}

UIObject* UIRoot::touchTarget() const {
  if (!pointer_down_ || press_chain_.empty()) { return nullptr; }
  return press_chain_.front().lock().get();
}

// [SECTION] per frame

void UIRoot::Advance(float delta_time) {
  UIMovieClip::AdvanceOnStage(*this, delta_time);
  // Once tooltip_shown_ is set, nothing more happens until the release clears it. With a hold time
  // of 0.5 and frames of 0.2, the tooltip appears on the third frame, at 0.6. If the owner is
  // destroyed, the count stops.
  if (pointer_down_ && !tooltip_shown_) {
    if (const UIObjectPtr owner = tooltip_owner_.lock()) {
      hold_time_ += delta_time;
      if (hold_time_ >= UIConfig::tooltipsHoldTime) { ShowTooltips(owner->tooltips(), owner.get()); }
    }
  }
}

// [SECTION] tooltips

void UIRoot::ShowTooltips(const std::string& text, UIObject* near) {
  if (UIConfig::tooltipsWin.empty()) {
    if (!tooltip_shown_) {
      log::Warning("UIRoot: an object has tooltips but UIConfig::tooltipsWin is not set");
    }
    tooltip_shown_ = true;  // warn once per press
    return;
  }
  // The window is built once and reused until the configured URL changes.
  if (!tooltip_win_ || tooltip_win_url_ != UIConfig::tooltipsWin) {
    tooltip_win_ = UIPackage::CreateObjectFromURL(UIConfig::tooltipsWin);
    tooltip_win_url_ = UIConfig::tooltipsWin;
    if (!tooltip_win_) {
      log::Error("UIRoot: tooltip window '" + UIConfig::tooltipsWin + "' could not be created");
      // Set on failure too, or Advance would try again and log on every frame of the press. The
      // next press tries afresh.
      tooltip_shown_ = true;
      return;
    }
    // HitObject skips untouchable objects, so the window cannot take the release from what lies
    // under it.
    tooltip_win_->SetTouchable(false);
  }
  if (auto* label = dynamic_cast<UILabel*>(tooltip_win_.get())) {
    label->SetTitle(text);
  } else if (auto* field = dynamic_cast<UITextField*>(tooltip_win_.get())) {
    field->SetText(text);
  } else if (auto* comp = dynamic_cast<UIComponent*>(tooltip_win_.get())) {
    if (auto* title = comp->GetChild<UITextField>("title")) { title->SetText(text); }
  }
  // Below the object, flipped above it or pulled in when it would leave the root.
  float x = 0.0F;
  float y = 0.0F;
  if (near != nullptr) {
    const Vec2 top_left = near->LocalToRoot({0.0F, 0.0F});
    const Vec2 bottom_right = near->LocalToRoot(near->size());
    x = top_left.x;
    y = bottom_right.y + 5.0F;
    // With a root 600 high, a window 40 high and an object from y 560 to 590, the first place ends
    // at 590 + 5 + 40 = 635, so the window moves up to 560 - 40 - 5 = 515.
    if (y + tooltip_win_->height() > height()) { y = top_left.y - tooltip_win_->height() - 5.0F; }
  }
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow. A
  // window wider than the root therefore starts at 0.
  x = std::clamp(x, 0.0F, std::max(0.0F, width() - tooltip_win_->width()));
  y = std::clamp(y, 0.0F, std::max(0.0F, height() - tooltip_win_->height()));
  tooltip_win_->SetXY(x, y);
  AddChild(tooltip_win_);
  tooltip_shown_ = true;
}

void UIRoot::HideTooltips() {
  // The window may have been moved to another parent, so it is removed only while it is this
  // root's child. tooltip_win_ still holds it for the next use.
  if (tooltip_win_ && tooltip_win_->parent() == this) { RemoveChild(tooltip_win_.get()); }
  tooltip_shown_ = false;
}

}  // namespace eng::ui
