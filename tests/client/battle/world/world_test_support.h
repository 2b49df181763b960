// Shared pieces of the battle world tests: a headless client engine (not booted) with every
// component kind registered, the shipped content and tables, and a fresh persistent folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "client/battle/component_kinds.h"
#include "client/settings/settings_manager.h"
#include "engine/platform/paths.h"
#include "tests/support/client_harness.h"

namespace world_test {

class WorldTest : public testing::Test, public game::test::ClientHarness {
 protected:
  WorldTest() : game::test::ClientHarness(game::test::ClientHarnessOptions{.engine = {}, .boot = false}) {
    static std::atomic<int> counter{0};
    data_ = std::filesystem::temp_directory_path() /
            ("parapet-world-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(data_);
    eng::Paths::SetPersistentDataPath(data_);
    game::SettingsManager::ClearAll();
    game::RegisterComponentKinds();
  }
  ~WorldTest() override {
    game::SettingsManager::ClearAll();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
  }

  std::filesystem::path data_;
};

}  // namespace world_test
