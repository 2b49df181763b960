// Tween timing: delay first, then loops of `duration` seconds. A zero-length tween completes
// one loop per tick, so an endless zero-length tween cannot spin inside one frame. Time is
// summed in double and boundaries are met within kEdge, so a 1 s tween ends on exactly the
// 60th frame of 1/60 s despite float frame deltas.
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng::tween {

namespace {
// Takes a tween from Running to Complete or Killed. Advance adds the tick's time to elapsed_,
// takes off the delay, splits the rest into a loop index and a progress within that loop, and
// passes the eased value to the setter through Apply. An end reached by time or forced by
// Kill(true) writes FinalValue and then goes through Finish; other stops run OnKill instead of
// OnComplete. Only Restart leads back to Running.
constexpr double kEdge = 1e-5;
}  // namespace

Tween::Tween(float from, float to, float duration, Setter setter)
    : from_(from),
      to_(to),
      duration_(std::isfinite(duration) && duration > 0.0F ? duration : 0.0F),
      setter_(std::move(setter)),
      value_(from) {}

Tween& Tween::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  delay_ = std::isfinite(seconds) && seconds > 0.0F ? seconds : 0.0F;
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  loops_ = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
  loop_type_ = type;
  return *this;
}
Tween& Tween::SetTarget(const void* target) {
  target_ = target;
  return *this;
}
Tween& Tween::SetLifetime(std::weak_ptr<const void> owner) {
  lifetime_ = std::move(owner);
  has_lifetime_ = true;
  return *this;
}
Tween& Tween::SetAliveCheck(std::function<bool()> alive) {
  alive_ = std::move(alive);
  return *this;
}
Tween& Tween::SetIgnoreTimeScale(bool ignore) {
  ignore_time_scale_ = ignore;
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
  on_update_ = std::move(fn);
  return *this;
}
Tween& Tween::OnKill(std::function<void()> fn) {
  on_kill_ = std::move(fn);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  on_complete_ = std::move(fn);
  return *this;
}

void Tween::Apply(float v) {
  value_ = v;
  if (setter_) { setter_(v); }
}

// A Yoyo tween with an even loop count finishes on a backward loop: over 0..1, two loops end at 0
// and three at 1.
float Tween::FinalValue() const {
  const bool ends_backwards = loop_type_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0;
  return ends_backwards ? from_ : to_;
}

// The state is set and the callbacks are moved out before done() runs. A Kill from inside it then
// returns at once, and callbacks set after a Restart inside it are not cleared on return.
void Tween::Finish() {
  state_ = State::Complete;
  auto done = std::move(on_complete_);
  on_complete_ = nullptr;
  on_kill_ = nullptr;
  if (done) { done(); }
}

bool Tween::OwnerGone() const { return (has_lifetime_ && lifetime_.expired()) || (alive_ && !alive_()); }

void Tween::Kill(bool complete) {
  if (state_ != State::Running) { return; }
  if (complete && !OwnerGone()) {
    Apply(FinalValue());
    Finish();
    return;
  }
  state_ = State::Killed;
  on_complete_ = nullptr;
  auto killed = std::move(on_kill_);
  on_kill_ = nullptr;
  if (killed) { killed(); }
}

// Does not put the tween back on the manager, whose Tick drops ended tweens; the caller passes it
// to TweenManager::Add again, which ignores one still listed.
bool Tween::Restart(float from, float to, float duration) {
  if (state_ == State::Running) { return false; }
  from_ = from;
  to_ = to;
  duration_ = std::isfinite(duration) && duration > 0.0F ? duration : 0.0F;
  value_ = from;
  elapsed_ = 0.0;
  zero_length_loops_ = 0;
  on_update_ = nullptr;
  on_complete_ = nullptr;
  on_kill_ = nullptr;
  state_ = State::Running;
  return true;
}

bool Tween::Advance(float dt) {
  if (state_ != State::Running) { return false; }
  if (OwnerGone()) {
    Kill(false);
    return false;
  }
  if (std::isfinite(dt) && dt > 0.0F) { elapsed_ += dt; }
  if (elapsed_ + kEdge < delay_) { return true; }
  const double t = std::max(0.0, elapsed_ - delay_);

  if (duration_ <= 0.0F) {
    ++zero_length_loops_;
    if (loops_ > 0 && zero_length_loops_ >= loops_) {
      Apply(FinalValue());
      Finish();
      return false;
    }
    const bool backwards = loop_type_ == LoopType::Yoyo && zero_length_loops_ % 2 == 1;
    Apply(backwards ? from_ : to_);
    if (on_update_) { on_update_(); }
    return true;
  }

  // For duration 0.5 and t 1.2 the index is 2 and the progress below is (1.2 - 1.0) / 0.5 = 0.4.
  const double loop_index = std::floor((t + kEdge) / duration_);
  if (loops_ > 0 && loop_index >= loops_) {
    Apply(FinalValue());
    if (on_update_) { on_update_(); }
    Finish();
    return false;
  }
  // Within kEdge below a boundary the index already names the next loop, so the difference is
  // slightly negative; max turns it into 0.
  float p = static_cast<float>(std::max(0.0, t - loop_index * duration_) / duration_);
  if (loop_type_ == LoopType::Yoyo && static_cast<int64_t>(loop_index) % 2 == 1) { p = 1.0F - p; }
  Apply(from_ + (to_ - from_) * Evaluate(ease_, p));
  if (on_update_) { on_update_(); }
  return state_ == State::Running;  // a setter or update callback may have killed it
}

}  // namespace eng::tween
