// Shared fixture of the message-center tests: captures the engine log and tears every module
// singleton down after each test, so each one starts with a fresh center.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "client/core/singleton.h"
#include "engine/log/log.h"

namespace game::testing {

// Collects engine log lines in memory for as long as an object lives, and gives the message tests
// a fixture that owns such a collector and destroys the singletons after each test. It changes
// process-wide log settings, so captures should not overlap.
class LogCapture {
 public:
  LogCapture() {
    eng::log::SetConsoleEnabled(false);
    // The level is read before it is lowered to Trace, so the destructor can restore it.
    previous_level_ = eng::log::GetLevel();
    eng::log::SetLevel(eng::log::Level::Trace);
    token_ = eng::log::AddHandler(
        [this](const std::string& text, const std::string& stack, eng::log::LogKind kind) {
          std::lock_guard<std::mutex> lock(mutex_);
          lines_.push_back({text, stack, kind});
        });
  }
  ~LogCapture() {
    // The handler captures this and must be gone before the members it writes to.
    eng::log::RemoveHandler(token_);
    eng::log::SetLevel(previous_level_);
    eng::log::SetConsoleEnabled(true);
  }
  // A copy would hold the same token and remove the handler a second time.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    std::string text;
    std::string stack;
    eng::log::LogKind kind;
  };
  std::vector<Line> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& l : Lines()) { out.push_back(l.text); }
    return out;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    // Works on the copy from Lines; taking the non-recursive mutex here as well would deadlock.
    for (const auto& l : Lines()) {
      if (l.kind == eng::log::LogKind::Error) { out.push_back(l.text); }
    }
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  std::uint64_t token_ = 0;
  eng::log::Level previous_level_ = eng::log::Level::Info;
};

class MsgTest : public ::testing::Test {
 protected:
  // log_ is still alive here, so messages logged during teardown are captured too.
  void TearDown() override { SingletonRegistry::DestroyAll(); }
  LogCapture log_;
};

}  // namespace game::testing
