// One clip playing on one object: the playhead, the children its tracks name (resolved when the
// clip starts, kept as handles so a destroyed child is skipped), looping and the end of a
// non-looping clip, which holds its last pose and stops. Shared by Animator and Animation.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/handle.h"

namespace eng {

class GameObject;
class Transform;

class ClipPlayback {
 public:
  // Starts clip on root at its beginning (rate >= 0) or its end (rate < 0) and applies that
  // pose now. owner_kind names the player ("Animator", "Animation") in warnings about paths
  // that name no child, as `<kind> on "<root's object>"`; the text is built only for a warning.
  void Start(Transform& root, AnimationClipPtr clip, float rate, const char* owner_kind);
  // Moves the playhead by dt * rate seconds and applies the pose; no-op when stopped.
  void Advance(float dt);
  // Stops where it stands; the pose stays.
  void Stop() { playing_ = false; }
  void Clear();

  bool playing() const { return playing_; }
  const AnimationClip* clip() const { return clip_.get(); }
  float rate() const { return rate_; }
  void SetRate(float rate) { rate_ = rate; }
  double time() const { return time_; }
  // time / length; 1 at the end of a non-looping clip, 0 for an empty one.
  float normalizedTime() const;

 private:
  void Apply();

  AnimationClipPtr clip_;
  std::vector<Handle<GameObject>> targets_;  // one per track; null handle for a missing child
  double time_ = 0.0;
  float rate_ = 1.0F;
  bool playing_ = false;
  uint64_t starts_ = 0;           // bumped by Start and Clear, so a pose pass notices it was replaced
  std::set<std::string> warned_;  // "clip/path" already reported
};

}  // namespace eng
