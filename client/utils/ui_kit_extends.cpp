// UI toolkit helpers.
#include "client/utils/ui_kit_extends.h"

#include <utility>

#include "client/utils/pos_helper.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_component.h"

namespace game {

eng::ui::Vec2 UiKitExtends::GetXYGlobal(const eng::ui::UIObject& obj) {
  // An object's xy is relative to its parent; without a parent there is nothing to convert, so xy
  // is returned as it is.
  return obj.parent() != nullptr ? obj.parent()->LocalToGlobal(obj.xy()) : obj.xy();
}

eng::ui::Vec2 UiKitExtends::ToUIGlobalXY(const eng::GameObject& go) {
  return PosHelper::GetUiScreenPosBy3DWorldPos(go.transform().position());
}

glm::vec3 UiKitExtends::GetWorldPos(const eng::ui::UIObject& obj, float z_dis) {
  return PosHelper::Get3DWorldPosByUiObject(obj, z_dis);
}

eng::Camera* UiKitExtends::FindCamera(std::string_view name) { return eng::Camera::FindByName(name); }

eng::ui::Vec2 UiKitExtends::GetXYLocal(const eng::ui::UIObject& obj, const eng::ui::UIObject& newParent) {
  // Global space is the common ground between the two parents, so the objects need not be related.
  return newParent.GlobalToLocal(GetXYGlobal(obj));
}

void UiKitExtends::PlayOnce(eng::ui::Transition& transition, std::function<void()> onComplete, float delay) {
  // The earlier run is ended before the new one starts, and the second argument keeps its
  // completion callback from firing.
  transition.Stop(true, false);
  transition.Play(1, delay, std::move(onComplete));
}

void UiKitExtends::PlayOnceReverse(eng::ui::Transition& transition, std::function<void()> onComplete,
                                   float delay) {
  transition.Stop(true, false);
  transition.PlayReverse(1, delay, std::move(onComplete));
}

void UiKitExtends::PlayOnce(eng::ui::UIMovieClip& movieClip) {
  movieClip.SetPlaySettings(0, -1, 1, -1);
  movieClip.SetPlaying(true);
  // Brings a clip that has already advanced back to its start, so repeated calls replay it.
  movieClip.Rewind();
}

void UiKitExtends::PlayOnce(eng::ui::UIMovieClip& movieClip, std::function<void()> onPlayEnd) {
  // Wraps the plain callback to fit the overload that takes a clip. The test matters because
  // calling an empty std::function throws.
  PlayOnce(movieClip, [fn = std::move(onPlayEnd)](eng::ui::UIMovieClip&) {
    if (fn) { fn(); }
  });
}

void UiKitExtends::PlayOnce(eng::ui::UIMovieClip& movieClip,
                            std::function<void(eng::ui::UIMovieClip&)> onPlayEnd) {
  PlayOnce(movieClip);
  movieClip.onPlayEnd.Connect([fn = std::move(onPlayEnd)](eng::ui::UIMovieClip& clip) {
    // Copied first: clearing the listeners drops this lambda.
    auto call = fn;
    // Clearing comes before the call so that the callback may start the clip again with PlayOnce;
    // cleared afterwards, the newly connected listener would be lost.
    clip.onPlayEnd.Clear();
    if (call) { call(clip); }
  });
}

eng::rx::Observable<eng::rx::Unit> UiKitExtends::PlayOnceAsObservable(
    const std::shared_ptr<eng::ui::UIMovieClip>& movieClip) {
  // The observable may outlive the clip, so it holds only a weak reference. If the clip is gone at
  // subscription time, nothing plays and nothing is emitted.
  std::weak_ptr<eng::ui::UIMovieClip> weak = movieClip;
  return eng::rx::Observable<eng::rx::Unit>([weak](eng::rx::Observer<eng::rx::Unit> observer) {
    if (auto clip = weak.lock()) {
      // This runs for each subscription, so a second subscriber restarts the clip. The observer is
      // captured by value because the end arrives after this function has returned.
      PlayOnce(*clip, [observer] {
        if (observer.on_next) { observer.on_next(eng::rx::Unit{}); }
      });
    }
    return eng::rx::MakeDisposable([] {});
  });
}

}  // namespace game
