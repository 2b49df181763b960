// Every prefab the game ships names only component kinds that the start-up registration
// knows, with properties those components accept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/resources/res_assets.h"
#include "engine/assets/asset.h"
#include "engine/assets/component_registry.h"
#include "engine/platform/paths.h"
#include "tests/support/world_test_support.h"

namespace {

class ComponentKindsTest : public world_test::WorldTest {};

TEST_F(ComponentKindsTest, EveryShippedPrefabLoadsWithTheRegisteredKinds) {
  game::RegisterComponentKinds();  // a second call changes nothing
  for (const char* kind : {"BoxCollider", "Camera", "MeshRenderer", "Animation", "Animator", "SceneConfig"}) {
    EXPECT_TRUE(eng::ComponentRegistry::Has(kind)) << kind;
  }
  const std::filesystem::path content = eng::Paths::ContentPath();
  int prefabs = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(content)) {
    if (entry.path().extension() != ".prefab") { continue; }
    const std::string relative = std::filesystem::relative(entry.path(), content).generic_string();
    SCOPED_TRACE(relative);
    ++prefabs;
    const eng::AssetHandle handle =
        game::ResAssets::Inst()->Loader().LoadSync(relative, eng::AssetKind::Prefab);
    EXPECT_TRUE(handle.IsLoaded()) << handle.Error();
  }
  EXPECT_GT(prefabs, 0);
}

}  // namespace
