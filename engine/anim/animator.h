// The animation controller component: plays the states of an AnimatorController on its object
// and the children its clips name. SetTrigger starts the trigger's state at the next animator
// update (the engine's post-update hook, on scaled game time); on enable the default state
// starts. A non-looping state holds its last pose and stops.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/anim/clip_playback.h"
#include "engine/anim/post_update_link.h"
#include "engine/core/component.h"

namespace eng {

class Animator : public Component {
 public:
  // Shares the description; while enabled the default state starts at once.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* runtimeAnimatorController() const { return controller_.get(); }
  // The controller's clips (empty without one), with their names and lengths.
  const std::vector<AnimationClipPtr>& clips() const;

  // Unknown triggers log a warning and change nothing. Triggers set before one update: the
  // last one set wins and all are used up. Pending triggers are dropped on disable.
  void SetTrigger(std::string_view trigger);
  void ResetTrigger(std::string_view trigger);

  // Multiplies the rate of every state; 0 freezes the pose.
  float speed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed; }

  // A state is playing from its start until a non-looping clip reaches its end.
  bool IsPlaying() const { return playback_.playing(); }
  // True while the current state, or its clip, has this name and is playing.
  bool IsPlaying(std::string_view state_or_clip) const;
  // Empty before any state was entered.
  const std::string& currentStateName() const { return state_name_; }
  const AnimationClip* currentClip() const { return playback_.clip(); }
  // Time in the current state over its clip's length: 0..1, wrapping for looping clips.
  float normalizedTime() const { return playback_.normalizedTime(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Enter(const AnimatorState& state);
  void Tick();
  std::string Label() const;

  std::shared_ptr<const AnimatorController> controller_;
  ClipPlayback playback_;
  PostUpdateLink link_;
  std::string state_name_;
  std::vector<std::string> pending_;  // triggers in the order they were set
  float speed_ = 1.0F;
};

}  // namespace eng
