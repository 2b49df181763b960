// Shared pieces of the battle effect tests: a headless engine whose only resource root is the
// shipped content folder (so the real effect prefabs are what the tests load), the settings
// tables loaded from it, every prefab component kind registered, and every module torn down after.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "client/core/singleton.h"
#include "client/settings/settings_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/shipped_content.h"

namespace effects_test {

class EffectsTest : public testing::Test, public eng::test::EngineFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(game::test::UseShippedContent()); }
  void TearDown() override {
    game::SingletonRegistry::DestroyAll();
    game::SettingsManager::ClearAll();
  }
  // Frames run until pred holds (pred checked before each); -1 when it never does within max.
  int FramesUntil(const std::function<bool()>& pred, int max_frames) {
    for (int i = 0; i <= max_frames; ++i) {
      if (pred()) { return i; }
      Step(1);
    }
    return -1;
  }
};

}  // namespace effects_test
