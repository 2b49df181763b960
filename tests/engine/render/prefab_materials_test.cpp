// Renderers of an instantiated prefab get their materials from its "materials" section: one
// shared material per name within the instance, the properties read, and a name the section
// lacks failing the instantiation with the file, the object and the name. The instance then
// draws (its items reach the frame).
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/asset_error.h"
#include "engine/assets/prefab.h"
#include "engine/core/game_object.h"
#include "engine/drivers/null/null_render_device.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_components.h"
#include "engine/render/render_context.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

std::string Stage(const std::string& second_material) {
  return R"({"version": 1,
  "materials": {"ground": {"shader": "Standard", "color": [0.8, 0.7, 0.5]},
                "glass": {"shader": "Standard", "renderQueue": 3000, "color": [1, 1, 1, 0.5]}},
  "root": {"name": "stage", "children": [
    {"name": "camera", "components": [{"type": "Camera"}]},
    {"name": "floor", "transform": {"position": [0, 0, 5]},
     "components": [{"type": "MeshRenderer", "properties": {"mesh": "Box", "materials": ["ground"]}}]},
    {"name": "window", "active": false, "transform": {"position": [0, 0, 6]},
     "components": [{"type": "MeshRenderer", "properties": {"mesh": "Box", "materials": ["ground", ")" +
         second_material + R"("]}}]}]}})";
}

class PrefabMaterials : public ::testing::Test, public EngineFixture {
 protected:
  PrefabMaterials() { RegisterRenderComponents(); }
};

TEST_F(PrefabMaterials, RenderersShareTheSectionsMaterialsByName) {
  const PrefabTemplate prefab = PrefabTemplate::Parse(Stage("glass"), "Scene/stage_test.prefab");
  GameObject* root = prefab.Instantiate();
  auto* floor = root->transform().GetChild(1)->gameObject()->GetComponent<MeshRenderer>();
  auto* window = root->transform().GetChild(2)->gameObject()->GetComponent<MeshRenderer>();
  ASSERT_EQ(floor->sharedMaterials().size(), 1U);
  ASSERT_EQ(window->sharedMaterials().size(), 2U);  // inactive objects too
  EXPECT_EQ(floor->sharedMaterials()[0], window->sharedMaterials()[0]);
  EXPECT_EQ(floor->sharedMaterials()[0]->color(), (Color{0.8F, 0.7F, 0.5F, 1.0F}));
  EXPECT_EQ(window->sharedMaterials()[1]->renderQueue(), 3000);

  auto device = std::make_shared<NullRenderDevice>();
  RenderContext::Current().SetDevice(device);
  Step();
  ASSERT_EQ(device->lastFrame().passes.size(), 1U);
  EXPECT_EQ(device->lastFrame().passes[0].items.size(), 1U);  // the floor; the window is inactive
}

TEST_F(PrefabMaterials, UnknownMaterialNameFailsNamingFileObjectAndName) {
  const PrefabTemplate prefab = PrefabTemplate::Parse(Stage("chrome"), "Scene/stage_test.prefab");
  EXPECT_THAT([&] { prefab.Instantiate(); },
              ::testing::ThrowsMessage<AssetError>(
                  ::testing::AllOf(::testing::HasSubstr("Scene/stage_test.prefab"),
                                   ::testing::HasSubstr("'window'"), ::testing::HasSubstr("'chrome'"))));
}

}  // namespace
}  // namespace eng::test
