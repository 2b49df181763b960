// A headless engine for tests: manual clock (every frame exactly 1/60 s), console logging off,
// every level captured through the engine's log event, scripted touches. A plain class, so a
// gtest fixture can hold one as a member or derive from it. The log level is restored after.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/platform/app_options.h"

namespace eng::test {

struct LogLine {
  std::string text;
  log::LogKind kind;
};

// The application record of the tests: a 640 x 1136 design screen (the one the tests' expected
// sizes and positions are worked out for) and a name of their own.
AppOptions TestAppOptions();
// Hands TestAppOptions() to the engine; every EngineFixture does it before making its engine.
void UseTestAppOptions();

class EngineFixture {
 public:
  explicit EngineFixture(EngineOptions options = {});
  EngineFixture(const EngineFixture&) = delete;
  EngineFixture& operator=(const EngineFixture&) = delete;
  virtual ~EngineFixture();

  // Destroys the engine now (every object's OnDisable/OnDestroy run); the destructor does it
  // otherwise. A derived fixture whose members those hooks touch calls it in TearDown, because
  // derived members are gone before a base destructor runs.
  void ShutdownEngine();

  Engine& engine() { return *engine_; }
  World& world() { return engine_->world(); }

  void Step(int frames = 1);
  // Checks pred before the first frame and after each one; true as soon as it holds, false
  // after max_frames frames (or a quit) without it.
  bool RunUntil(const std::function<bool()>& pred, int max_frames);

  // Screen pixels, origin bottom-left; the engine sees the change at the next frame.
  void TouchDown(float x, float y);
  void TouchMove(float x, float y);
  void TouchUp();

  // Lines logged since construction (or the last ClearLog); safe while other threads log.
  std::vector<LogLine> LogLines() const;
  bool LogContains(std::string_view text) const;
  // Lines containing text, of any kind.
  int LogCount(std::string_view text) const;
  void ClearLog();

 private:
  mutable std::mutex log_mutex_;
  std::vector<LogLine> log_lines_;
  uint64_t log_token_ = 0;
  log::Level previous_level_ = log::Level::Info;
  std::unique_ptr<Engine> engine_;
  float touch_x_ = 0.0F;
  float touch_y_ = 0.0F;
};

}  // namespace eng::test
