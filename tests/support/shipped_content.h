// The repository's own content folder for client tests that run on the real prefabs and tables:
// the engine's built-in default (the source tree's folder, so a test runs from any folder; this
// file's own __FILE__ may be relative to the build folder under ccache), its settings tables loaded, every
// prefab component kind registered, and the folder made the only resource root.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/battle/component_kinds.h"
#include "client/resources/res_assets.h"
#include "client/settings/settings_manager.h"
#include "engine/platform/paths.h"

namespace game::test {

inline std::filesystem::path ShippedContentDir() { return eng::Paths::DefaultContentPath(); }

// Call through ASSERT_NO_FATAL_FAILURE: a table of the content folder that does not load fails
// the test here.
inline void UseShippedContent() {
  SettingsManager::ClearAll();
  const auto problems = SettingsManager::LoadAll(ShippedContentDir() / "Config");
  ASSERT_TRUE(problems.Ok()) << "settings tables of the content folder: "
                             << (problems.Ok() ? std::string() : problems.problems.front().ToString());
  RegisterComponentKinds();  // the engine kinds, as the client registers them at start-up
  eng::ResourceRoots roots;
  roots.Add(ShippedContentDir(), eng::RootKind::Package);
  ResAssets::Inst()->SetRoots(roots);
}

}  // namespace game::test
