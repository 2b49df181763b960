// Shared pieces of the player data tests: every test gets a fresh persistent folder (never the
// user's own), no module singletons before or after, the shipped settings tables, and a capture
// of the log lines.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/singleton.h"
#include "client/settings/settings_manager.h"
#include "engine/log/log.h"
#include "engine/platform/paths.h"

namespace player_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class LogCapture {
 public:
  LogCapture() {
    previous_ = eng::log::GetLevel();
    eng::log::SetLevel(eng::log::Level::Info);
    eng::log::SetConsoleEnabled(false);
    token_ =
        eng::log::AddHandler([this](const std::string& text, const std::string&, eng::log::LogKind kind) {
          std::lock_guard lock(mutex_);
          lines_.push_back({text, kind});
        });
  }
  ~LogCapture() {
    eng::log::RemoveHandler(token_);
    eng::log::SetConsoleEnabled(true);
    eng::log::SetLevel(previous_);
  }
  // Lines containing text; of one kind when kind is given.
  int Count(std::string_view text) const { return CountIf(text, nullptr); }
  int Errors(std::string_view text = {}) const {
    const auto kind = eng::log::LogKind::Error;
    return CountIf(text, &kind);
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  int CountIf(std::string_view text, const eng::log::LogKind* kind) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& l : lines_) {
      if (kind != nullptr && l.kind != *kind) continue;
      n += l.text.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
  }
  struct Line {
    std::string text;
    eng::log::LogKind kind;
  };
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  uint64_t token_ = 0;
  eng::log::Level previous_ = eng::log::Level::Info;
};

// A fresh persistent folder per test; the singletons and tables are reset around each test.
class PlayerTest : public testing::Test {
 protected:
  PlayerTest() {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("parapet_player_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
  }
  ~PlayerTest() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void SetUp() override {
    game::SingletonRegistry::DestroyAll();
    game::SettingsManager::ClearAll();
    eng::Paths::SetPersistentDataPath(root_ / "data");
  }
  void TearDown() override {
    // Pending saves are written here, into this test's folder.
    game::SingletonRegistry::DestroyAll();
    game::SettingsManager::ClearAll();
  }
  // Tears every module down, as at the end of a run, so the next access starts a fresh client.
  static void Restart() { game::SingletonRegistry::DestroyAll(); }

  std::filesystem::path root_;
  LogCapture log_;
};

}  // namespace player_test
