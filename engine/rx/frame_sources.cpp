// Frame-driven sources and the engine hooks that the frame operators share.
#include "engine/rx/frame_sources.h"

#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace eng::rx {

namespace detail {

namespace {

Signal<> Engine::*SignalOf(FramePhase phase) {
  switch (phase) {
    case FramePhase::FixedUpdate:
      return &Engine::onFixedStep;
    case FramePhase::LateUpdate:
      return &Engine::onLateUpdate;
    case FramePhase::Update:
    default:
      return &Engine::onUpdate;
  }
}

// The slot owns a liveness token; the handle only watches it, so once the engine (and with it
// the slot) is gone, disposing does not touch the engine's memory.
class FrameConnection final : public IDisposable {
 public:
  FrameConnection(Engine* engine, Signal<> Engine::*signal, Signal<>::Token token, std::weak_ptr<void> alive)
      : engine_(engine), signal_(signal), token_(token), alive_(std::move(alive)) {}
  void Dispose() override {
    if (engine_ == nullptr) { return; }
    Engine* engine = engine_;
    engine_ = nullptr;
    if (auto alive = alive_.lock()) { (engine->*signal_).Disconnect(token_); }
  }

 private:
  Engine* engine_;
  Signal<> Engine::*signal_;
  Signal<>::Token token_;
  std::weak_ptr<void> alive_;
};

}  // namespace

Disposable ConnectFrame(FramePhase phase, std::function<void()> fn) {
  Engine* engine = Engine::Current();
  if (engine == nullptr) { return nullptr; }
  auto alive = std::make_shared<char>(0);
  const auto signal = SignalOf(phase);
  const auto token = (engine->*signal).Connect([alive, fn = std::move(fn)] {
    // One stream's fault must not stop the other subscribers of this frame.
    try {
      fn();
    } catch (const std::exception& e) {
      log::Exception(std::string("rx: exception in a frame stream: ") + e.what(), log::CaptureStack(2));
    } catch (...) {
      log::Exception("rx: exception in a frame stream (not a std::exception)", log::CaptureStack(2));
    }
  });
  return std::make_shared<FrameConnection>(engine, signal, token, std::weak_ptr<void>(alive));
}

bool HasEngine() { return Engine::Current() != nullptr; }

uint64_t FrameCount() {
  const Engine* engine = Engine::Current();
  return engine != nullptr ? engine->time().frameCount : 0;
}

}  // namespace detail

namespace {

double GameTime(bool real_time) {
  const Engine* engine = Engine::Current();
  if (engine == nullptr) { return 0.0; }
  return real_time ? engine->time().unscaledTime : engine->time().time;
}

double SafeLength(double seconds) { return std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0; }

// Frame time sums fractions of 1/60, so a due time is met within a hair.
constexpr double kTimeSlack = 1e-9;

Observable<int64_t> EveryPhase(detail::FramePhase phase, const char* name) {
  // Each source checks for an engine first, so the observer can be moved into its frame slot
  // (copying it would copy its three callbacks).
  return Observable<int64_t>([phase, name](Observer<int64_t> o) -> Disposable {
    if (!detail::HasEngine()) {
      o.on_error(detail::NoEngineError(name));
      return nullptr;
    }
    return detail::ConnectFrame(
        phase, [o = std::move(o)] { o.on_next(static_cast<int64_t>(detail::FrameCount())); });
  });
}

}  // namespace

Observable<int64_t> EveryUpdate() { return EveryPhase(detail::FramePhase::Update, "EveryUpdate"); }
Observable<int64_t> EveryFixedUpdate() {
  return EveryPhase(detail::FramePhase::FixedUpdate, "EveryFixedUpdate");
}
Observable<int64_t> EveryLateUpdate() {
  return EveryPhase(detail::FramePhase::LateUpdate, "EveryLateUpdate");
}

Observable<int64_t> TimerFrame(int frames) {
  const uint64_t wait = frames > 0 ? static_cast<uint64_t>(frames) : 0;
  return Observable<int64_t>([wait](Observer<int64_t> o) -> Disposable {
    if (!detail::HasEngine()) {
      o.on_error(detail::NoEngineError("TimerFrame"));
      return nullptr;
    }
    const uint64_t due = detail::FrameCount() + wait;
    return detail::ConnectFrame(detail::FramePhase::Update, [o = std::move(o), due] {
      if (detail::FrameCount() < due) { return; }
      o.on_next(0);
      o.on_completed();  // ends the subscription, which disconnects this slot
    });
  });
}

Observable<int64_t> Timer(double seconds, bool real_time) {
  const double length = SafeLength(seconds);
  return Observable<int64_t>([length, real_time](Observer<int64_t> o) -> Disposable {
    if (!detail::HasEngine()) {
      o.on_error(detail::NoEngineError("Timer"));
      return nullptr;
    }
    const double due = GameTime(real_time) + length;
    return detail::ConnectFrame(detail::FramePhase::Update, [o = std::move(o), due, real_time] {
      if (GameTime(real_time) + kTimeSlack < due) { return; }
      o.on_next(0);
      o.on_completed();
    });
  });
}

Observable<int64_t> Interval(double seconds, bool real_time) {
  const double period = SafeLength(seconds);
  return Observable<int64_t>([period, real_time](Observer<int64_t> o) -> Disposable {
    if (!detail::HasEngine()) {
      o.on_error(detail::NoEngineError("Interval"));
      return nullptr;
    }
    auto next_due = std::make_shared<double>(GameTime(real_time) + period);
    auto count = std::make_shared<int64_t>(0);
    return detail::ConnectFrame(detail::FramePhase::Update,
                                [o = std::move(o), next_due, count, period, real_time] {
                                  if (GameTime(real_time) + kTimeSlack < *next_due) { return; }
                                  // Later periods are kept on the original grid; a long frame catches
                                  // up one value per update.
                                  *next_due += period;
                                  o.on_next((*count)++);
                                });
  });
}

}  // namespace eng::rx
