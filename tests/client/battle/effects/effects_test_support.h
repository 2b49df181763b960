// Shared pieces of the battle effect tests: a headless engine whose only resource root is the
// shipped content folder (so the real effect prefabs are what the tests load), the settings
// tables loaded from it, every prefab component kind registered, and every module torn down after.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "client/battle/component_kinds.h"
#include "client/core/singleton.h"
#include "client/resources/res_assets.h"
#include "client/settings/settings_manager.h"
#include "tests/support/engine_fixture.h"

namespace effects_test {

inline std::filesystem::path ContentDir() {
  // tests/client/battle/effects/<file> -> the repository root
  return std::filesystem::path(__FILE__)
             .parent_path()
             .parent_path()
             .parent_path()
             .parent_path()
             .parent_path() /
         "content";
}

class EffectsTest : public testing::Test, public eng::test::EngineFixture {
 protected:
  void SetUp() override {
    game::SettingsManager::ClearAll();
    const auto problems = game::SettingsManager::LoadAll(ContentDir() / "Config");
    ASSERT_TRUE(problems.Ok()) << "settings tables of the content folder";
    game::RegisterComponentKinds();  // the engine kinds, as the client registers them at start-up
    eng::ResourceRoots roots;
    roots.Add(ContentDir(), eng::RootKind::Package);
    game::ResAssets::Inst()->SetRoots(roots);
  }
  void TearDown() override {
    game::SingletonRegistry::DestroyAll();
    game::SettingsManager::ClearAll();
  }
  // Frames run until pred holds (pred checked before each); -1 when it never does within max.
  int FramesUntil(const std::function<bool()>& pred, int max_frames) {
    for (int i = 0; i <= max_frames; ++i) {
      if (pred()) return i;
      Step(1);
    }
    return -1;
  }
};

}  // namespace effects_test
