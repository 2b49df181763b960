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
#include <string>
#include <vector>

#include "client/core/singleton.h"
#include "client/settings/settings_manager.h"
#include "engine/platform/paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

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

using eng::test::LogCapture;

// A fresh persistent folder per test; the singletons and tables are reset around each test.
class PlayerTest : public testing::Test {
 protected:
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

  eng::test::TempDir temp_{"parapet-player"};
  std::filesystem::path root_ = temp_.root();
  LogCapture log_;
};

}  // namespace player_test
