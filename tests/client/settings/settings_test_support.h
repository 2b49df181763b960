// Shared pieces of the settings tests: a scratch folder, a log capture over the engine's log
// event, and every table reset before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "client/settings/settings_manager.h"
#include "engine/platform/paths.h"
#include "tests/support/log_capture.h"

namespace settings_test {

inline std::filesystem::path ShippedConfigDir() { return eng::Paths::DefaultContentPath() / "Config"; }

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteText(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A fresh folder under the system's temp folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("parapet_settings_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

using eng::test::LogCapture;

// Every table empty and the config folder at its default before and after each test.
class SettingsTest : public testing::Test {
 protected:
  void SetUp() override { game::SettingsManager::ClearAll(); }
  void TearDown() override { game::SettingsManager::ClearAll(); }
  LogCapture log_;
  ScratchDir dir_;
};

}  // namespace settings_test
