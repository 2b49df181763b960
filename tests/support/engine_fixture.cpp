// The headless engine fixture: see engine_fixture.h.
#include "tests/support/engine_fixture.h"

namespace eng::test {

namespace {
// Wraps an engine on a manual clock: time moves on only as Step or RunUntil runs frames, and
// touches go straight to the engine's input. Log lines are collected through a handler into a list
// guarded by a mutex, which the log queries read. The count lets fixtures overlap without the
// inner one turning the console back on.
int live_fixtures = 0;  // console output comes back only when the outermost fixture goes
}  // namespace

AppOptions TestAppOptions() {
  AppOptions options;
  options.name = "engine-test";
  options.title = "engine test";
  options.user_agent = "engine-test/1";
  options.design_width = 640;
  options.design_height = 1136;
  return options;
}

void UseTestAppOptions() { AppOptions::Set(TestAppOptions()); }

// The app options are set before the engine is built, and the manual clock is forced whatever the
// caller passed.
EngineFixture::EngineFixture(EngineOptions options) {
  UseTestAppOptions();
  options.manual_clock = true;
  ++live_fixtures;
  log::SetConsoleEnabled(false);
  previous_level_ = log::GetLevel();
  log::SetLevel(log::Level::Trace);
  // The handler goes first and leaves last, so lines from start-up and teardown are kept.
  log_token_ =
      log::AddHandler([this](const std::string& text, const std::string& /*stack*/, log::LogKind kind) {
        const std::lock_guard<std::mutex> lock(log_mutex_);
        log_lines_.push_back({text, kind});
      });
  engine_ = std::make_unique<Engine>(options);
}

// May be called twice: a derived fixture can end the engine early, and the destructor's second
// reset does nothing. No frames or touches may follow it.
void EngineFixture::ShutdownEngine() { engine_.reset(); }

EngineFixture::~EngineFixture() {
  ShutdownEngine();
  // The handler captures this, so it has to go before the members do.
  log::RemoveHandler(log_token_);
  log::SetLevel(previous_level_);
  if (--live_fixtures == 0) { log::SetConsoleEnabled(true); }
}

void EngineFixture::Step(int frames) {
  for (int i = 0; i < frames; ++i) { engine_->RunFrame(); }
}

// Tests pred before the first frame, so max_frames 0 still checks once; a quit request stops
// further frames.
bool EngineFixture::RunUntil(const std::function<bool()>& pred, int max_frames) {
  if (pred()) { return true; }
  for (int i = 0; i < max_frames && !engine_->QuitRequested(); ++i) {
    engine_->RunFrame();
    if (pred()) { return true; }
  }
  return false;
}

void EngineFixture::TouchDown(float x, float y) {
  touch_x_ = x;
  touch_y_ = y;
  engine_->input().SetPointer(true, {x, y});
}

void EngineFixture::TouchMove(float x, float y) {
  touch_x_ = x;
  touch_y_ = y;
  engine_->input().MovePointer({x, y});
}

// Releases at the last touched point.
void EngineFixture::TouchUp() { engine_->input().SetPointer(false, {touch_x_, touch_y_}); }

std::vector<LogLine> EngineFixture::LogLines() const {
  const std::lock_guard<std::mutex> lock(log_mutex_);
  return log_lines_;
}

bool EngineFixture::LogContains(std::string_view text) const { return LogCount(text) > 0; }

// Counts lines, not occurrences: a line holding the text twice adds 1.
int EngineFixture::LogCount(std::string_view text) const {
  const std::lock_guard<std::mutex> lock(log_mutex_);
  int n = 0;
  for (const LogLine& line : log_lines_) { n += line.text.find(text) != std::string::npos ? 1 : 0; }
  return n;
}

void EngineFixture::ClearLog() {
  const std::lock_guard<std::mutex> lock(log_mutex_);
  log_lines_.clear();
}

}  // namespace eng::test
