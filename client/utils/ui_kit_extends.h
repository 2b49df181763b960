// Helpers over UI toolkit objects: positions in global and other objects' spaces, and playing
// transitions and movie clips exactly once.
#pragma once

#include <functional>
#include <memory>

#include "engine/rx/observable.h"
#include "engine/ui/transition.h"
#include "engine/ui/ui_movie_clip.h"
#include "engine/ui/ui_object.h"

namespace game {

class UiKitExtends {
 public:
  // The object's position in global UI coordinates (its parent's local-to-global of x, y).
  static eng::ui::Vec2 GetXYGlobal(const eng::ui::UIObject& obj);
  // That global position in newParent's local coordinates.
  static eng::ui::Vec2 GetXYLocal(const eng::ui::UIObject& obj, const eng::ui::UIObject& newParent);

  // Stops the transition (jumping to its end, without its old completion), then plays it once
  // after delay seconds, calling onComplete at its end.
  static void PlayOnce(eng::ui::Transition& transition, std::function<void()> onComplete = {},
                       float delay = 0.0F);
  static void PlayOnceReverse(eng::ui::Transition& transition, std::function<void()> onComplete = {},
                              float delay = 0.0F);
  // Plays every frame once from the first, resting on the last.
  static void PlayOnce(eng::ui::UIMovieClip& movieClip);
  // As above; at its end every end listener of the clip is removed, then onPlayEnd runs.
  static void PlayOnce(eng::ui::UIMovieClip& movieClip, std::function<void()> onPlayEnd);
  static void PlayOnce(eng::ui::UIMovieClip& movieClip, std::function<void(eng::ui::UIMovieClip&)> onPlayEnd);
  // On subscription plays the clip once and emits one value at its end; never completes, and
  // disposing the subscription does nothing. The clip is held weakly.
  static eng::rx::Observable<eng::rx::Unit> PlayOnceAsObservable(
      const std::shared_ptr<eng::ui::UIMovieClip>& movieClip);
};

}  // namespace game
