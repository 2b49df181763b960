// The one way a subsystem runs work every frame: a FramePump connects a callback to one of an
// engine's frame signals (onUpdate, onLateUpdate, ...) and disconnects it when the pump is
// stopped, replaced or destroyed. The owner keeps the pump no longer than the engine (engine
// drivers and services are gone before the engine's signals are).
#pragma once

#include <functional>
#include <utility>

#include "engine/core/signal.h"

namespace eng {

class FramePump {
 public:
  FramePump() = default;
  FramePump(Signal<>& signal, std::function<void()> fn)
      : signal_(&signal), token_(signal.Connect(std::move(fn))) {}
  FramePump(const FramePump&) = delete;
  FramePump& operator=(const FramePump&) = delete;
  FramePump(FramePump&& other) noexcept
      : signal_(std::exchange(other.signal_, nullptr)), token_(std::exchange(other.token_, 0)) {}
  FramePump& operator=(FramePump&& other) noexcept {
    if (this != &other) {
      Stop();
      signal_ = std::exchange(other.signal_, nullptr);
      token_ = std::exchange(other.token_, 0);
    }
    return *this;
  }
  ~FramePump() { Stop(); }

  void Stop() {
    if (signal_ != nullptr) { signal_->Disconnect(token_); }
    signal_ = nullptr;
    token_ = 0;
  }
  bool running() const { return signal_ != nullptr; }

 private:
  Signal<>* signal_ = nullptr;
  Signal<>::Token token_ = 0;
};

}  // namespace eng
