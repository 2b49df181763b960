// The tween manager and its engine binding: a component on "[TweenManager]" (kept across
// scene loads) connects the manager to the engine's post-update hook and unplugs it when the
// engine's world goes, so no signal ever calls into a freed manager.
#include "engine/tween/tween_manager.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/engine_driver.h"
#include "engine/log/log.h"

namespace eng::tween {

namespace {

// Ticks a list of running tweens once per engine update. Current returns the manager held by this
// component on the current engine, or a static one when there is no engine. Tweens enter through
// To or Add, move in Tick, and leave the list once ended or nested. Callbacks may call back into
// the manager at any point, so Tick guards its indices and the kill calls walk a copy of the list.
class TweenRunner : public Component {
 public:
  std::string TypeName() const override { return "TweenRunner"; }
  void Awake() override {
    engine_ = &Engine::Get();
    token_ = engine_->onPostUpdate.Connect([this] {
      const Time& time = engine_->time();
      manager_.Tick(time.deltaTime, time.unscaledDeltaTime);
    });
  }
  void OnDestroy() override {
    if (engine_ != nullptr) {
      engine_->onPostUpdate.Disconnect(token_);
      ForgetEngineDriver(*engine_, this);
    }
    manager_.KillAll(false);
  }
  TweenManager& manager() { return manager_; }

 private:
  Engine* engine_ = nullptr;
  Signal<>::Token token_ = 0;
  TweenManager manager_;
};

}  // namespace

TweenManager::~TweenManager() = default;

TweenManager& TweenManager::Current() {
  Engine* engine = Engine::Current();
  if (engine == nullptr) {
    static TweenManager detached;
    return detached;
  }
  return EngineDriver<TweenRunner>(*engine, "[TweenManager]").manager();
}

TweenPtr TweenManager::To(float from, float to, float duration, Tween::Setter setter) {
  return Add(std::make_shared<Tween>(from, to, duration, std::move(setter)));
}

// Returns the tween in every case, added or not. The search keeps one tween from being listed
// twice and so advanced twice per tick.
TweenPtr TweenManager::Add(TweenPtr tween) {
  if (!tween || !tween->IsActive() || tween->nested()) { return tween; }
  if (std::find(tweens_.begin(), tweens_.end(), tween) != tweens_.end()) { return tween; }
  tweens_.push_back(tween);
  return tween;
}

void TweenManager::Tick(float delta_time, float unscaled_delta_time) {
  const size_t n = tweens_.size();
  // n is fixed before the loop so that added tweens wait for the next tick; the second test is
  // needed because a KillAll from a callback shrinks the vector.
  for (size_t i = 0; i < n && i < tweens_.size(); ++i) {
    // The copied pointer also keeps the tween alive while its own callback runs, even if that
    // callback erases its entry.
    TweenPtr tween = tweens_[i];  // a callback may add tweens and grow the vector
    if (tween->nested()) { continue; }
    try {
      tween->Advance(tween->ignoreTimeScale() ? unscaled_delta_time : delta_time);
    } catch (...) {
      log::Exception("Tween callback threw: " + log::ExceptionText(std::current_exception()));
      // Has no effect if OnComplete was what threw, as the tween is already Complete by then.
      tween->Kill(false);
    }
  }
  std::erase_if(tweens_, [](const TweenPtr& t) { return !t->IsActive() || t->nested(); });
}

// Killed tweens stay listed until the next Tick or KillAll erases them. Tweens without a target
// hold null, so a null target matches all of those.
int TweenManager::Kill(const void* target, bool complete) {
  int count = 0;
  const auto snapshot = tweens_;  // completion callbacks may start new tweens on the target
  for (const auto& t : snapshot) {
    if (t->IsActive() && !t->nested() && t->target() == target) {
      t->Kill(complete);
      ++count;
    }
  }
  return count;
}

// Tweens that callbacks start during the walk are not in the snapshot, so they keep running and
// survive the erase.
void TweenManager::KillAll(bool complete) {
  const auto snapshot = tweens_;
  for (const auto& t : snapshot) {
    if (!t->nested()) { t->Kill(complete); }
  }
  std::erase_if(tweens_, [](const TweenPtr& t) { return !t->IsActive() || t->nested(); });
}

bool TweenManager::IsTweening(const void* target) const {
  return std::any_of(tweens_.begin(), tweens_.end(), [target](const TweenPtr& t) {
    return t->IsActive() && !t->nested() && t->target() == target;
  });
}

size_t TweenManager::ActiveCount() const {
  return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(),
                                           [](const TweenPtr& t) { return t->IsActive() && !t->nested(); }));
}

TweenPtr To(float from, float to, float duration, Tween::Setter setter) {
  return TweenManager::Current().To(from, to, duration, std::move(setter));
}

}  // namespace eng::tween
