// Where the recording backends put every service call: the local event file, the collector's
// queue, or nowhere (the player opted out). Main thread only.
#pragma once

#include "client/services/event_record.h"

namespace game {

class IEventSink {
 public:
  virtual ~IEventSink() = default;
  virtual void Record(const EventRecord& record) = 0;
  // Driven by the services module: every frame with its unscaled length, on application pause
  // and resume, and once when the application quits.
  virtual void Tick(double /*seconds*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
};

// The "off" backend: nothing is kept or sent.
class NullEventSink final : public IEventSink {
 public:
  void Record(const EventRecord& /*record*/) override {}
};

}  // namespace game
