// Frame time as the game sees it. Game time (time, deltaTime, fixed step) is scaled by
// timeScale and stops while the application is paused; unscaled and real time are not.
#pragma once

#include <cstdint>
#include <memory>

namespace eng {

struct Time {
  double time = 0.0;                  // scaled game time since start-up, seconds
  double unscaledTime = 0.0;          // unscaled time since start-up (frame-stepped), seconds
  double realtimeSinceStartup = 0.0;  // the clock's reading, seconds
  float deltaTime = 0.0F;             // scaled length of this frame, seconds
  float unscaledDeltaTime = 0.0F;
  float fixedDeltaTime = 1.0F / 60.0F;
  double fixedTime = 0.0;
  float timeScale = 1.0F;
  uint64_t frameCount = 0;  // frames completed; 0 during the first frame
  bool inFixedStep = false;
};

// Source of real time. The manual clock advances exactly one step per frame, so headless
// runs and tests repeat; the real clock reads std::chrono::steady_clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() const = 0;  // seconds since the clock was made
  virtual void OnFrame() {}        // called once at the start of every frame
};

class ManualClock : public Clock {
 public:
  explicit ManualClock(double step = 1.0 / 60.0) : step_(step) {}
  double Now() const override { return now_; }
  void OnFrame() override { now_ += step_; }
  void Advance(double seconds) { now_ += seconds; }  // extra time, e.g. a long frame in a test
  double step() const { return step_; }
  void SetStep(double step) { step_ = step; }

 private:
  double step_;
  double now_ = 0.0;
};

std::unique_ptr<Clock> MakeRealClock();

}  // namespace eng
