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
#include "tests/support/temp_dir.h"

namespace world_test {

class WorldTest : public testing::Test, public game::test::ClientHarness {
 protected:
  WorldTest() : game::test::ClientHarness(game::test::ClientHarnessOptions{.engine = {}, .boot = false}) {
    eng::Paths::SetPersistentDataPath(data_);
    game::SettingsManager::ClearAll();
    game::RegisterComponentKinds();
  }
  ~WorldTest() override { game::SettingsManager::ClearAll(); }

  eng::test::TempDir temp_{"parapet-world"};
  std::filesystem::path data_ = temp_.root();
};

}  // namespace world_test
