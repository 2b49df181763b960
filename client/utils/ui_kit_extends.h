// Helpers over UI toolkit objects: positions in global and other objects' spaces, and playing
// transitions and movie clips exactly once.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/rx/observable.h"
#include "engine/ui/transition.h"
#include "engine/ui/ui_movie_clip.h"
#include "engine/ui/ui_object.h"

namespace eng {
class Camera;
class GameObject;
}  // namespace eng

namespace game {

class UiKitExtends {
 public:
  // The object's position in global UI coordinates (its parent's local-to-global of x, y).
  static eng::ui::Vec2 GetXYGlobal(const eng::ui::UIObject& obj);
  // That global position in newParent's local coordinates.
  static eng::ui::Vec2 GetXYLocal(const eng::ui::UIObject& obj, const eng::ui::UIObject& newParent);

  // [SECTION] through cameras
  // The UI-root point of a scene object's world position (through the main camera).
  static eng::ui::Vec2 ToUIGlobalXY(const eng::GameObject& go);
  // The world point of the object's global position at depth z_dis (through the main camera).
  static glm::vec3 GetWorldPos(const eng::ui::UIObject& obj, float z_dis);
  // The first enabled camera with that name, or null.
  static eng::Camera* FindCamera(std::string_view name);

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
