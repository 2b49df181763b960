// The description an Animator plays: its clips, its states (each clip is a state of its own
// name; more states may reuse a clip at another rate, e.g. -1 to play it backwards), the
// triggers that start a state, and the default state entered on enable. Built in code or
// parsed from JSON (docs/animation.md); immutable once handed to an Animator and shareable.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"

namespace eng {

struct AnimatorState {
  std::string name;
  AnimationClipPtr clip;
  float speed = 1.0F;  // rate of the clip in this state; negative plays it from its end
};

class AnimatorController {
 public:
  // Throws AnimError naming source, and the clip, state or trigger that is wrong.
  static std::shared_ptr<AnimatorController> Parse(std::string_view json_text, std::string_view source);

  std::string name;

  // [SECTION] building; each throws AnimError on a clash or an unknown name
  // Adds the clip and a state of its name at rate 1. The first state becomes the default.
  void AddClip(const AnimationClipPtr& clip);
  void AddState(std::string name, std::string_view clip_name, float speed = 1.0F);
  void AddTrigger(std::string trigger, std::string_view state_name);
  void SetDefaultState(std::string_view state_name);

  // [SECTION] queries
  // Clips in the order they were added (names are unique within a controller).
  const std::vector<AnimationClipPtr>& animationClips() const { return clips_; }
  const AnimationClip* FindClip(std::string_view clip_name) const;
  // Length in seconds of the named clip; 0 when there is none.
  float ClipLength(std::string_view clip_name) const;
  const std::vector<AnimatorState>& states() const { return states_; }
  const AnimatorState* FindState(std::string_view state_name) const;
  // The state a trigger starts; null for an unknown trigger.
  const AnimatorState* TriggerState(std::string_view trigger) const;
  const AnimatorState* defaultState() const;

 private:
  std::vector<AnimationClipPtr> clips_;
  std::vector<AnimatorState> states_;
  std::map<std::string, size_t, std::less<>> triggers_;  // trigger -> index into states_
  int default_state_ = -1;
};

}  // namespace eng
