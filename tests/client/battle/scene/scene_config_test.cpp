// The stage scene's light maps from its prefab: SceneConfig names the light-map images, the
// loader decodes them with the prefab, every instance shares one texture per image, and the
// scene's start fills the light-map entries the renderers point into; the frame then carries
// the uploaded map. An image that cannot be had is one error naming the prefab, the property
// and the path, and leaves its entry empty while the stage still loads.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/battle/component_kinds.h"
#include "client/battle/scene/scene_config.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_loader.h"
#include "engine/core/game_object.h"
#include "engine/drivers/null/null_render_device.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_context.h"
#include "engine/render/render_settings.h"
#include "tests/support/client_harness.h"
#include "tests/support/png_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

// Follows one light map from a prefab on disk to the frame handed to the render device. The
// fixture writes a stage prefab and one small PNG into a temporary package root and installs a
// null device in the render context. The first test loads that prefab, instantiates it twice and
// steps frames, checking the components, the global light-map settings and the draw list in turn.
// The second writes its own prefabs, whose image lists are malformed, and expects the load itself
// to fail.
constexpr const char* kPrefab =
    R"({"root": {"name": "stage", "components": [{"type": "SceneConfig", "properties": {
    "lightMap": {"mLightDataCount": 2,
                 "mLightMapColorList": ["Scene/Lightmaps/courtyard_0.png", "Scene/Lightmaps/missing.png"],
                 "mRendererList": [{"path": "ground", "mLightMapIndex": 0, "mLightMapOffsetScale": [0.5, 0.5, 0.25, 0]}]}}}],
  "children": [
    {"name": "camera", "components": [{"type": "Camera"}]},
    {"name": "ground", "transform": {"position": [0, -1, 5]},
     "components": [{"type": "MeshRenderer", "properties": {"mesh": "Plane", "materials": ["ground"]}}]}]},
  "materials": {"ground": {"shader": "Standard"}}})";

// The harness is a base class, so it is constructed before the loader and device members and
// outlives them.
class SceneConfigLightMaps : public testing::Test, public game::test::ClientHarness {
 protected:
  SceneConfigLightMaps()
      : game::test::ClientHarness(game::test::ClientHarnessOptions{.engine = {}, .boot = false}) {
    // The harness is not booted and the prefabs name SceneConfig by its type string, so the
    // client's kinds are registered before the first load.
    game::RegisterComponentKinds();
    loader_.roots().Add(root_, eng::RootKind::Package);
    // The fixture keeps its own reference to the device, through which the test later reads the
    // last frame and the upload count.
    eng::RenderContext::Current().SetDevice(device_);
    // Two opaque RGBA pixels, grey 30 and grey 200; the first byte is the 30 that the test reads
    // back from the decoded texture.
    const uint8_t rgba[] = {30, 30, 30, 255, 200, 200, 200, 255};
    const std::vector<uint8_t> png = eng::test::EncodePng(2, 1, rgba);
    Write("Scene/Lightmaps/courtyard_0.png", std::string(png.begin(), png.end()));
    // The prefab also lists missing.png, which is never written, so entry 1 of its list has no
    // image to find.
    Write("Scene/stage_lit.prefab", kPrefab);
  }
  // An output stream does not create folders, hence the explicit call. Binary mode keeps the PNG
  // bytes unchanged, and the temporary stream closes at the end of its statement, so the file is
  // complete before a load reads it.
  void Write(const std::string& path, const std::string& bytes) {
    const std::filesystem::path file = root_ / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

  eng::test::TempDir temp_{"parapet-lightmaps"};
  // Must stay declared after temp_, because members are initialised in declaration order and this
  // one reads temp_.
  std::filesystem::path root_ = temp_.root();
  eng::AssetLoader loader_{eng::ResourceRoots(), eng::AssetLoaderOptions{1, true}};
  std::shared_ptr<eng::NullRenderDevice> device_ = std::make_shared<eng::NullRenderDevice>();
};

TEST_F(SceneConfigLightMaps, PathsFillTheLightMapEntriesSharedByEveryInstance) {
  const eng::AssetHandle handle = loader_.LoadSync("Scene/stage_lit.prefab", eng::AssetKind::Prefab);
  ASSERT_TRUE(handle.IsLoaded()) << handle.Error();
  ASSERT_EQ(LogCount("Scene/Lightmaps/missing.png"), 1);
  for (const char* part :
       {"Scene/stage_lit.prefab", "SceneConfig", "lightMap.mLightMapColorList[1]", "not found"}) {
    EXPECT_TRUE(LogContains(part)) << part;
  }

  const eng::PrefabTemplate& prefab = handle.Get<eng::PrefabAsset>()->prefab();
  eng::GameObject* first = prefab.Instantiate();
  eng::GameObject* second = prefab.Instantiate();
  const auto* a = first->GetComponent<game::SceneConfig>();
  const auto* b = second->GetComponent<game::SceneConfig>();
  ASSERT_TRUE(a->mLightMapInfo && b->mLightMapInfo);
  ASSERT_EQ(a->mLightMapInfo->mLightMapColorList.size(), 2U);
  const std::shared_ptr<eng::Texture> map = a->mLightMapInfo->mLightMapColorList[0];
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map, b->mLightMapInfo->mLightMapColorList[0]) << "one texture per image";
  EXPECT_EQ(map->width(), 2);
  EXPECT_EQ((*map->pixels())[0], 30);
  EXPECT_EQ(a->mLightMapInfo->mLightMapColorList[1], nullptr);

  Step();  // Start: the light maps are applied
  const eng::LightmapSettings& settings = eng::LightmapSettings::Current();
  ASSERT_EQ(settings.lightmaps.size(), 2U);
  EXPECT_EQ(settings.lightmaps[0].lightmapColor, map);
  EXPECT_EQ(settings.lightmaps[1].lightmapColor, nullptr);
  // The frame is inspected after a further step, when the settings have already been seen filled.
  Step();
  const eng::FrameDrawList& frame = device_->lastFrame();
  ASSERT_EQ(frame.lightmaps.size(), 2U);
  EXPECT_TRUE(device_->IsLive(frame.lightmaps[0]));
  // The missing image keeps its slot as a null handle, so the indices renderers hold into the list
  // do not shift.
  EXPECT_TRUE(frame.lightmaps[1].IsNull());
  // Two instances of the stage are alive, yet the shared texture is uploaded once.
  EXPECT_EQ(device_->imageUploads(), 1U);
  ASSERT_FALSE(frame.passes.empty());
  // Guards against the loop below passing without having met an item that uses light map 0.
  bool lit = false;
  for (const eng::DrawItem& item : frame.passes[0].items) {
    if (item.lightmap_index != 0) { continue; }
    lit = true;
    EXPECT_EQ(item.lightmap_scale_offset, glm::vec4(0.5F, 0.5F, 0.25F, 0.0F));
  }
  EXPECT_TRUE(lit) << "the ground draws with light map 0";
  EXPECT_EQ(LogCount("Scene/Lightmaps/missing.png"), 1) << "reported at load only";
}

// Unlike a well-formed path whose file is missing, a malformed list entry fails the whole load.
// The first expected message stops before any index or closing quote, so it matches however the
// error continues after the list's name.
TEST_F(SceneConfigLightMaps, BadLightMapListFailsTheLoadNamingTheProperty) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(["Scene/Lightmaps/courtyard_0.png", 3])", "property 'lightMap.mLightMapColorList"},
      {R"([""])", "property 'lightMap.mLightMapColorList[0]': the path is empty"},
  };
  int n = 0;
  for (const auto& [list, message] : cases) {
    SCOPED_TRACE(list);
    // Each case gets its own file, bad_0 and then bad_1, so the second load cannot be answered
    // with the first one's asset.
    const std::string path = "Scene/bad_" + std::to_string(n++) + ".prefab";
    Write(path,
          std::string(R"({"root": {"name": "x", "components": [{"type": "SceneConfig", "properties": {)") +
              R"("lightMap": {"mLightDataCount": 1, "mLightMapColorList": )" + list + "}}}]}}");
    const eng::AssetHandle handle = loader_.LoadSync(path, eng::AssetKind::Prefab);
    ASSERT_TRUE(handle.Failed());
    EXPECT_NE(handle.Error().find(path + ": /x"), std::string::npos) << handle.Error();
    EXPECT_NE(handle.Error().find(message), std::string::npos) << handle.Error();
  }
}

}  // namespace
