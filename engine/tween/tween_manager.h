// Runs tweens: each frame after the components' Update (the engine's post-update hook), on
// scaled game time, or unscaled time for tweens that ask. One manager per engine, made on
// first use by Current(); it lives on a kept scene object and goes with the engine.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/tween/tween.h"

namespace eng::tween {

class TweenManager {
 public:
  TweenManager() = default;
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;
  ~TweenManager();

  // The current engine's manager (created on first use). Without an engine: a process-wide
  // manager that only ticks when the caller calls Tick.
  static TweenManager& Current();

  // Makes and keeps a tween; the manager holds it until it ends. Nothing is written before the
  // first tick, so the tween can still be configured (delay, ease, loops) after To returns.
  TweenPtr To(float from, float to, float duration, Tween::Setter setter);
  // Starts a tween made elsewhere (ignored when null, already ended or nested in a sequence).
  TweenPtr Add(TweenPtr tween);

  // Advances every running tween; tweens added during the tick first move next tick. A setter
  // or callback that throws is logged and its tween killed.
  void Tick(float delta_time, float unscaled_delta_time);

  // Tweens nested in a sequence are the sequence's: the calls below do not see them.
  // Kills every running tween with this target; returns how many.
  int Kill(const void* target, bool complete = false);
  void KillAll(bool complete = false);
  bool IsTweening(const void* target) const;
  size_t ActiveCount() const;

 private:
  std::vector<TweenPtr> tweens_;
};

// Shorthand for TweenManager::Current().To(...).
TweenPtr To(float from, float to, float duration, Tween::Setter setter);

}  // namespace eng::tween
