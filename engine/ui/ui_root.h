// The UI root: the top container, sized to the screen in design units. Its content scale is
// min(screen width / design width, screen height / design height); its size is the screen
// size divided by that scale. It hit-tests touches, raises touch and click events, advances
// movie clips and shows tooltips. One root per engine (Inst), driven once per frame from the
// engine's update by a component on the kept scene object "[UIRoot]".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/ui_component.h"

namespace eng {
class Input;
}

namespace eng::ui {

class UIRoot : public UIComponent {
 public:
  UIRoot();

  // The current engine's root, made on first use and sized to its screen. Without an engine,
  // a process-wide root that nothing drives (tools; call ProcessTouch/Advance by hand).
  static UIRoot& Inst();
  static std::shared_ptr<UIRoot> InstShared();

  // [SECTION] scale and size
  void SetContentScaleFactor(int design_width, int design_height);
  float contentScaleFactor() const { return scaleX(); }
  // Screen size in pixels; re-applies the content scale and resizes the root (size relations
  // to the root follow). The driver calls it when the engine's screen changes.
  void ApplyScreenSize(int width, int height);
  int screenWidth() const { return screen_width_; }
  int screenHeight() const { return screen_height_; }

  // [SECTION] screen points: pixels, origin bottom-left (the engine's input and cameras)
  Vec2 ScreenToGlobal(Vec2 screen) const { return {screen.x, static_cast<float>(screen_height_) - screen.y}; }
  Vec2 GlobalToScreen(Vec2 global) const { return {global.x, static_cast<float>(screen_height_) - global.y}; }
  // Screen point -> root coordinates (y flipped, then the root's global-to-local), and back.
  Vec2 ScreenToRoot(Vec2 screen) const { return GlobalToLocal(ScreenToGlobal(screen)); }
  Vec2 RootToScreen(Vec2 root_point) const { return GlobalToScreen(LocalToGlobal(root_point)); }

  // [SECTION] touches
  // The topmost touchable, visible object under a global point; null when the root is not
  // touchable or only empty, non-opaque space is there.
  UIObject* HitTest(Vec2 global) const;
  // Feeds the pointer once per frame (screen pixels): a press raises touch-begin on the object
  // hit and its ancestors, moves raise touch-move, the release raises touch-end on the same
  // objects and click on those that are under the pointer at both press and release.
  void ProcessTouch(bool down, Vec2 screen);
  void ProcessInput(const Input& input);
  // The object hit by the current press (null when not pressed or nothing was hit).
  UIObject* touchTarget() const;
  bool isTouching() const { return pointer_down_; }
  // The current press ends without a click (a scroll pane started dragging).
  void CancelClick() { click_cancelled_ = true; }

  // [SECTION] per frame: movie clips on stage and the tooltip hold timer (seconds).
  void Advance(float delta_time);

  // [SECTION] tooltips (UIConfig::tooltipsWin)
  void ShowTooltips(const std::string& text, UIObject* near);
  void HideTooltips();
  UIObject* tooltipsWindow() const { return tooltip_win_.get(); }

 private:
  using Chain = std::vector<std::weak_ptr<UIObject>>;
  enum class Phase { Begin, Move, End, Click };
  Chain ChainOf(UIObject* target) const;
  void Dispatch(const Chain& chain, Phase phase, Vec2 global, UIObject* initiator);
  void ApplyScale();

  int design_width_ = 0;  // 0: no content scale (1)
  int design_height_ = 0;
  int screen_width_ = 0;  // the engine's screen, else the application's design size
  int screen_height_ = 0;
  bool pointer_down_ = false;
  Vec2 last_global_{0.0F, 0.0F};
  Chain press_chain_;
  bool click_cancelled_ = false;
  std::weak_ptr<UIObject> tooltip_owner_;
  float hold_time_ = 0.0F;
  bool tooltip_shown_ = false;
  UIObjectPtr tooltip_win_;
  std::string tooltip_win_url_;
};

}  // namespace eng::ui
