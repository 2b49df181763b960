// Animator: trigger bookkeeping, state entry and the per-frame advance.
#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"

namespace eng {

// Plays one controller state at a time through playback_, chosen as the default state or by a
// trigger. SetTrigger only queues a name; Tick, connected through link_ on enable, enters the
// state of the newest one and then advances playback by the frame's time multiplied by speed_.
// SetController empties the queue, state name and playback, since they belong to the previous
// controller.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  pending_.clear();
  state_name_.clear();
  playback_.Clear();
  if (gameObject() != nullptr && isActiveAndEnabled() && controller_ != nullptr) {
    if (const AnimatorState* def = controller_->defaultState()) { Enter(*def); }
  }
}

const std::vector<AnimationClipPtr>& Animator::clips() const {
  // Lets the method return a reference even when there is no controller to own the list.
  static const std::vector<AnimationClipPtr> kNone;
  return controller_ != nullptr ? controller_->animationClips() : kNone;
}

void Animator::SetTrigger(std::string_view trigger) {
  if (controller_ == nullptr || controller_->TriggerState(trigger) == nullptr) {
    log::Warning(Label() + ": unknown trigger '" + std::string(trigger) + "'" +
                 (controller_ == nullptr ? " (no controller)" : ""));
    return;
  }
  ResetTrigger(trigger);  // a trigger set again moves to the end: it is the latest
  pending_.emplace_back(trigger);
}

void Animator::ResetTrigger(std::string_view trigger) { std::erase(pending_, trigger); }

bool Animator::IsPlaying(std::string_view state_or_clip) const {
  if (!playback_.playing()) { return false; }
  return state_name_ == state_or_clip ||
         (playback_.clip() != nullptr && playback_.clip()->name == state_or_clip);
}

void Animator::OnEnable() {
  // Connected even without a controller, so one set later is advanced without enabling again.
  link_.Connect([this] { Tick(); });
  if (controller_ != nullptr) {
    if (const AnimatorState* def = controller_->defaultState()) { Enter(*def); }
  }
}

void Animator::OnDisable() {
  link_.Disconnect();
  pending_.clear();
}

void Animator::OnDestroy() { link_.Disconnect(); }

void Animator::Enter(const AnimatorState& state) {
  state_name_ = state.name;
  playback_.Start(transform(), state.clip, state.speed, "Animator");
}

void Animator::Tick() {
  if (controller_ != nullptr && !pending_.empty()) {
    // Copied because the clear below destroys the queued string. With "run" then "jump" queued,
    // "jump" is entered and "run" is dropped.
    const std::string trigger = pending_.back();
    pending_.clear();
    if (const AnimatorState* state = controller_->TriggerState(trigger)) { Enter(*state); }
  }
  // Runs after any Enter above, so a state begun in this tick already receives this frame's time.
  if (link_.engine() != nullptr) { playback_.Advance(link_.engine()->time().deltaTime * speed_); }
}

std::string Animator::Label() const {
  return "Animator on \"" + (gameObject() != nullptr ? gameObject()->name() : std::string("?")) + "\"";
}

}  // namespace eng
