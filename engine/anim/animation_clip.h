// Animation clips: keyframed tracks of local position, rotation (Euler degrees or quaternion),
// scale and the active flag, each on the animated object or a child path ("body/arm").
// Values between keys are interpolated linearly (rotation quaternions by slerp); the active
// flag steps. Clips are immutable once made and shared between players (AnimationClipPtr).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

class Transform;

enum class TrackProperty {
  Position,     // local position, [x, y, z]
  EulerAngles,  // local rotation as Euler degrees, [x, y, z]; interpolated per angle
  Rotation,     // local rotation as a quaternion, [x, y, z, w]; slerp, shortest way
  Scale,        // local scale, [x, y, z]
  Active,       // the object's own active flag; holds the last key at or before t
};

// The JSON name of a property ("position", "eulerAngles", "rotation", "scale", "active").
std::string_view TrackPropertyName(TrackProperty property);

struct Keyframe {
  float time = 0.0F;      // seconds from the clip start
  glm::vec4 value{0.0F};  // xyz for vectors; x, y, z, w for quaternions; x != 0 for active
};

struct AnimationTrack {
  std::string path;  // "" is the animated object itself
  TrackProperty property = TrackProperty::Position;
  std::vector<Keyframe> keys;  // at least one, times strictly increasing

  // Before the first key the first value holds, after the last key the last one.
  glm::vec3 SampleVec3(float t) const;
  glm::quat SampleRotation(float t) const;  // for EulerAngles and Rotation tracks
  bool SampleActive(float t) const;
  // Writes this track's value at t onto target.
  void Apply(Transform& target, float t) const;
};

class AnimationClip {
 public:
  // Throws AnimError naming source, clip, track and key. A clip without "length" lasts until
  // its last key.
  static AnimationClip Parse(std::string_view json_text, std::string_view source);
  // A list of clips: a JSON array of clip objects, or an object with a "clips" array.
  static std::vector<std::shared_ptr<const AnimationClip>> ParseList(std::string_view json_text,
                                                                     std::string_view source);

  std::string name;
  float length = 0.0F;  // seconds
  bool loop = false;
  std::vector<AnimationTrack> tracks;

  // Checks the rules Parse enforces (for clips built in code); throws AnimError.
  void Validate(std::string_view source = "clip") const;
  // Applies the pose at time t to root and the children its tracks name; missing children
  // are skipped.
  void SampleAt(Transform& root, float t) const;
};

using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

}  // namespace eng
