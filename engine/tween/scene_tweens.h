// Tweens of scene objects: local and world moves, rotations, scale. Each tween reads its start
// value when it first runs (so one appended in a sequence starts where the previous left the
// object), eases out-quad unless told otherwise, targets the Transform (KillTweens stops them)
// and stops without completing once its object is destroyed.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/transform.h"
#include "engine/tween/tween.h"

namespace eng::tween {

// The ease every scene tween starts with (UI tweens keep the core's linear default).
inline constexpr Ease kSceneTweenEase = Ease::QuadOut;

enum class RotateMode {
  Fast,   // the shortest way between start and end orientation (never more than 180°)
  Euler,  // each Euler angle runs from its start value to the given one: 350 -> 10 turns 340°
};

// snapping rounds every written coordinate to a whole number.
TweenPtr DOLocalMove(Transform& target, const glm::vec3& to, float duration, bool snapping = false);
TweenPtr DOMove(Transform& target, const glm::vec3& to, float duration, bool snapping = false);
// Euler degrees, applied z, then x, then y, like Transform::SetLocalEulerAngles.
TweenPtr DOLocalRotate(Transform& target, const glm::vec3& euler_degrees, float duration,
                       RotateMode mode = RotateMode::Fast);
TweenPtr DORotate(Transform& target, const glm::vec3& euler_degrees, float duration,
                  RotateMode mode = RotateMode::Fast);
// The shortest way to a local orientation.
TweenPtr DOLocalRotateQuaternion(Transform& target, const glm::quat& to, float duration);
TweenPtr DOScale(Transform& target, const glm::vec3& to, float duration);  // local scale
TweenPtr DOScale(Transform& target, float to, float duration);

// Stops every running tween (and sequence) that targets this transform; with complete they
// jump to their end and call back. Returns how many were stopped.
int KillTweens(Transform& target, bool complete = false);

}  // namespace eng::tween
