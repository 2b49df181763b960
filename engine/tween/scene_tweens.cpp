// Scene tweens run 0..1 through their ease and interpolate in the setter between the value
// captured on the first write and the target, so back-out overshoots the object too. The
// object is reached through a handle: a destroyed object stops the tween before any write.
#include "engine/tween/scene_tweens.h"

#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/tween/tween_manager.h"

namespace eng::tween {

namespace {

glm::vec3 Snap(const glm::vec3& v, bool snapping) { return snapping ? glm::round(v) : v; }

// capture(Transform&) -> V reads the start value; apply(Transform&, const V& from, float k)
// writes the value at eased progress k.
template <class Capture, class Apply>
TweenPtr Start(Transform& target, float duration, Capture capture, Apply apply) {
  using Value = decltype(capture(target));
  Handle<GameObject> handle(target.gameObject());
  Transform* raw = &target;
  auto setter = [handle, raw, capture, apply, from = std::optional<Value>()](float k) mutable {
    if (!handle) {
      return;  // the alive check stops the tween first; this only guards
    }
    if (!from) { from = capture(*raw); }
    apply(*raw, *from, k);
  };
  auto t = std::make_shared<Tween>(0.0F, 1.0F, duration, std::move(setter));
  t->SetEase(kSceneTweenEase).SetTarget(raw).SetAliveCheck([handle] { return handle.IsAlive(); });
  return TweenManager::Current().Add(t);
}

glm::quat Slerp(const glm::quat& from, const glm::quat& to, float k) {
  if (k == 1.0F) {
    return to;  // exact end value, whatever sign the shortest path chose
  }
  return glm::normalize(glm::slerp(from, to, k));  // takes the short way; k > 1 extrapolates
}

}  // namespace

TweenPtr DOLocalMove(Transform& target, const glm::vec3& to, float duration, bool snapping) {
  return Start(
      target, duration, [](Transform& t) { return t.localPosition(); },
      [to, snapping](Transform& t, const glm::vec3& from, float k) {
        t.SetLocalPosition(Snap(glm::mix(from, to, k), snapping));
      });
}

TweenPtr DOMove(Transform& target, const glm::vec3& to, float duration, bool snapping) {
  return Start(
      target, duration, [](Transform& t) { return t.position(); },
      [to, snapping](Transform& t, const glm::vec3& from, float k) {
        t.SetPosition(Snap(glm::mix(from, to, k), snapping));
      });
}

TweenPtr DOLocalRotate(Transform& target, const glm::vec3& euler_degrees, float duration, RotateMode mode) {
  if (mode == RotateMode::Euler) {
    return Start(
        target, duration, [](Transform& t) { return t.localEulerAngles(); },
        [euler_degrees](Transform& t, const glm::vec3& from, float k) {
          t.SetLocalEulerAngles(glm::mix(from, euler_degrees, k));
        });
  }
  return DOLocalRotateQuaternion(target, EulerToQuat(euler_degrees), duration);
}

TweenPtr DORotate(Transform& target, const glm::vec3& euler_degrees, float duration, RotateMode mode) {
  if (mode == RotateMode::Euler) {
    return Start(
        target, duration, [](Transform& t) { return t.eulerAngles(); },
        [euler_degrees](Transform& t, const glm::vec3& from, float k) {
          t.SetEulerAngles(glm::mix(from, euler_degrees, k));
        });
  }
  const glm::quat to = EulerToQuat(euler_degrees);
  return Start(
      target, duration, [](Transform& t) { return t.rotation(); },
      [to](Transform& t, const glm::quat& from, float k) { t.SetRotation(Slerp(from, to, k)); });
}

TweenPtr DOLocalRotateQuaternion(Transform& target, const glm::quat& to, float duration) {
  const glm::quat end = glm::normalize(to);
  return Start(
      target, duration, [](Transform& t) { return t.localRotation(); },
      [end](Transform& t, const glm::quat& from, float k) { t.SetLocalRotation(Slerp(from, end, k)); });
}

TweenPtr DOScale(Transform& target, const glm::vec3& to, float duration) {
  return Start(
      target, duration, [](Transform& t) { return t.localScale(); },
      [to](Transform& t, const glm::vec3& from, float k) { t.SetLocalScale(glm::mix(from, to, k)); });
}

TweenPtr DOScale(Transform& target, float to, float duration) {
  return DOScale(target, glm::vec3(to), duration);
}

int KillTweens(Transform& target, bool complete) { return TweenManager::Current().Kill(&target, complete); }

}  // namespace eng::tween
