// One tween: a float run from `from` to `to` over `duration` seconds through an ease, handed
// to a setter each tick. Everything else (UI scale, positions, colours, transitions) is built
// on this: a multi-value tween runs 0..1 and interpolates in its setter.
// Tweens are shared objects: the manager keeps running ones alive; callers may keep a
// shared_ptr to kill or inspect one later.
#pragma once

#include <functional>
#include <memory>

#include "engine/tween/ease.h"

namespace eng::tween {

enum class LoopType { Restart, Yoyo };

class Tween {
 public:
  using Setter = std::function<void(float)>;

  Tween(float from, float to, float duration, Setter setter);

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // loops < 0 repeats forever; 0 and 1 both run once. Yoyo runs every second loop backwards.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // A key for TweenManager::Kill(target); usually the object the setter writes.
  Tween& SetTarget(const void* target);
  // The tween is killed (without completing) on the first tick after owner is gone, so a
  // setter never writes a dead object.
  Tween& SetLifetime(std::weak_ptr<const void> owner);
  // Like a lifetime for things that are not shared objects (scene objects behind handles):
  // the tween is killed without completing on the first tick where alive() is false.
  Tween& SetAliveCheck(std::function<bool()> alive);
  // Runs on unscaled time (menus while the game is paused or slowed).
  Tween& SetIgnoreTimeScale(bool ignore);
  Tween& OnUpdate(std::function<void()> fn);
  Tween& OnComplete(std::function<void()> fn);
  // Runs once when the tween stops without completing (killed, or its owner went).
  Tween& OnKill(std::function<void()> fn);

  // Stops the tween. With complete, the final value is applied and OnComplete runs first.
  void Kill(bool complete = false);
  // Makes an ended tween (completed or killed) run again from the start over new ends, keeping
  // its setter, ease, loops, delay, target, lifetime and time mode; the callbacks went with its
  // end and are set again. Its owner may reuse one tween for every play instead of making one.
  // A running tween is left as it is (false).
  bool Restart(float from, float to, float duration);

  bool IsActive() const { return state_ == State::Running; }
  bool IsComplete() const { return state_ == State::Complete; }
  bool IsKilled() const { return state_ == State::Killed; }
  float from() const { return from_; }
  float to() const { return to_; }
  float duration() const { return duration_; }
  float delay() const { return delay_; }
  int loops() const { return loops_; }  // -1 for endless
  const void* target() const { return target_; }
  bool ignoreTimeScale() const { return ignore_time_scale_; }
  float value() const { return value_; }       // the value last given to the setter
  double elapsed() const { return elapsed_; }  // seconds since start, delay included

  // Hands the tween to a parent timeline (a sequence): the manager drops it and never
  // advances it again; the parent calls Advance instead.
  void MarkNested() { nested_ = true; }
  bool nested() const { return nested_; }

  // [SECTION] driven by TweenManager (or the sequence that holds it)
  // Moves time on by dt; false once the tween has ended (completed or killed).
  bool Advance(float dt);

 private:
  enum class State { Running, Complete, Killed };
  void Apply(float v);
  float FinalValue() const;
  void Finish();
  bool OwnerGone() const;

  float from_;
  float to_;
  float duration_;
  Setter setter_;
  Ease ease_ = Ease::Linear;
  float delay_ = 0.0F;
  int loops_ = 1;
  LoopType loop_type_ = LoopType::Restart;
  const void* target_ = nullptr;
  std::weak_ptr<const void> lifetime_;
  bool has_lifetime_ = false;
  std::function<bool()> alive_;
  bool nested_ = false;
  bool ignore_time_scale_ = false;
  std::function<void()> on_update_;
  std::function<void()> on_complete_;
  std::function<void()> on_kill_;
  double elapsed_ = 0.0;
  float value_ = 0.0F;
  int zero_length_loops_ = 0;
  State state_ = State::Running;
};

using TweenPtr = std::shared_ptr<Tween>;

}  // namespace eng::tween
