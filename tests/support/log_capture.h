// A capture of the engine's log lines for tests that run no engine: console output off, Info and
// above kept, and the previous level and console setting restored on destruction. Safe while
// other threads log (the loader thread, pending saves).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/log.h"

namespace eng::test {

class LogCapture {
 public:
  LogCapture() {
    previous_ = log::GetLevel();
    log::SetLevel(log::Level::Info);
    log::SetConsoleEnabled(false);
    token_ = log::AddHandler([this](const std::string& text, const std::string&, log::LogKind kind) {
      std::lock_guard lock(mutex_);
      lines_.push_back({text, kind});
    });
  }
  ~LogCapture() {
    log::RemoveHandler(token_);
    log::SetConsoleEnabled(true);
    log::SetLevel(previous_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Lines of any kind containing text.
  int Count(std::string_view text) const { return CountIf(text, nullptr); }
  // Error lines containing text; every error line when text is empty.
  int Errors(std::string_view text = {}) const {
    const auto kind = log::LogKind::Error;
    return CountIf(text, &kind);
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  int CountIf(std::string_view text, const log::LogKind* kind) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& l : lines_) {
      if (kind != nullptr && l.kind != *kind) { continue; }
      n += l.text.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
  }
  struct Line {
    std::string text;
    log::LogKind kind;
  };
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  std::uint64_t token_ = 0;
  log::Level previous_ = log::Level::Info;
};

}  // namespace eng::test
