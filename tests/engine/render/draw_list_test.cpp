// The frame's draw list through the headless device: passes per camera in depth order with
// their viewports, targets and culling, items in queue order, meshes uploaded once and freed
// with their asset, static batches drawn as one item per group, broken meshes left out with
// one error, and the device's own checks.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/drivers/null/null_render_device.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_context.h"
#include "engine/render/static_batching.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

// Builds small scenes and inspects the draw list that a headless device receives. Tests either
// call Step, which hands a frame to the device, or call BuildFrame to get the list directly. A
// frame holds one pass per drawing camera, a pass holds its items, and the items refer to a
// material table shared by the whole frame. The device also counts live meshes, which is how
// uploads and releases are checked.
class DrawList : public ::testing::Test, public EngineFixture {
 protected:
  // EngineFixture is a base, so it is already constructed when this body runs, and so is device_.
  // The device is therefore in place before a test makes its first renderer or frame.
  DrawList() { RenderContext::Current().SetDevice(device_); }

  Camera* MakeCamera(const std::string& name, float depth) {
    GameObject* go = world().Create(name);
    auto* cam = go->AddComponent<Camera>();
    cam->SetDepth(depth);
    return cam;
  }
  // Without a mesh argument, renderers share the one built-in box, which matters wherever live
  // meshes are counted.
  MeshRenderer* MakeRenderer(const std::string& name, std::shared_ptr<Material> mat, const glm::vec3& pos,
                             std::shared_ptr<const Mesh> mesh = Mesh::Primitive(PrimitiveType::Box)) {
    GameObject* go = world().Create(name);
    go->transform().SetPosition(pos);
    auto* r = go->AddComponent<MeshRenderer>(std::move(mesh));
    r->SetSharedMaterial(std::move(mat));
    return r;
  }
  // An item stores an index into its own frame's table. The reference points into f, so it must
  // not be used after that frame is gone.
  const DrawMaterial& MaterialOf(const FrameDrawList& f, const DrawItem& item) {
    return f.materials.at(item.material);
  }

  std::shared_ptr<NullRenderDevice> device_ = std::make_shared<NullRenderDevice>();
};

TEST_F(DrawList, PassesFollowCameraDepthWithViewportTargetAndCulling) {
  Camera* ui = MakeCamera("ui", 5.0F);
  // One bit per layer: bit 5 lets through the button, placed on layer 5 below, and keeps out the
  // crate.
  ui->SetCullingMask(1U << 5);
  ui->SetClearFlags(CameraClearFlags::Depth);
  Camera* main = MakeCamera("main", 0.0F);
  main->SetRect({0.02F, 0.0F, 1.0F, 1.0F});
  main->SetClearFlags(CameraClearFlags::SolidColor);
  main->SetBackgroundColor({0.1F, 0.2F, 0.3F, 1.0F});
  Camera* shadow = MakeCamera("shadow", -1.0F);
  auto target = std::make_shared<RenderTexture>(128, 64, "_renderTex");
  shadow->SetTargetTexture(target);
  auto mat = std::make_shared<Material>("Standard");
  MakeRenderer("crate", mat, {0, 0, 5});
  MakeRenderer("button", mat, {0, 0, 5})->gameObject()->SetLayer(5);

  Step();
  ASSERT_EQ(device_->framesDrawn(), 1U);
  const FrameDrawList& f = device_->lastFrame();
  EXPECT_EQ(f.screen_width, 640);
  ASSERT_EQ(f.passes.size(), 3U);
  // The cameras were created as ui, main, shadow, but depths -1, 0 and 5 put the passes in the
  // opposite order.
  const CameraPass& p_shadow = f.passes[0];
  EXPECT_FALSE(p_shadow.target.IsNull());
  // The render texture must carry the same device id as the pass, so whatever later samples the
  // texture refers to the surface that was drawn into.
  EXPECT_EQ(target->id(), p_shadow.target);
  EXPECT_TRUE(device_->IsLive(p_shadow.target));
  EXPECT_EQ(p_shadow.viewport, glm::vec4(0, 0, 128, 64));
  const CameraPass& p_main = f.passes[1];
  EXPECT_TRUE(p_main.target.IsNull());
  // The viewport is in pixels: 0.02 * 640 = 12.8. Fractions of a pixel are kept, not rounded.
  EXPECT_NEAR(p_main.viewport.x, 12.8F, 1e-4F);
  EXPECT_EQ(p_main.background, glm::vec4(0.1F, 0.2F, 0.3F, 1.0F));
  // The default culling mask includes layer 5, so this camera draws both the crate and the button.
  EXPECT_EQ(p_main.items.size(), 2U);
  EXPECT_EQ(p_main.projection, main->projectionMatrix());
  const CameraPass& p_ui = f.passes[2];
  ASSERT_EQ(p_ui.items.size(), 1U);  // only layer 5
  EXPECT_FALSE(p_ui.clear_color);
  EXPECT_TRUE(p_ui.clear_depth);
  // One material entry however often it is drawn.
  EXPECT_EQ(f.materials.size(), 1U);
}

TEST_F(DrawList, ItemsDrawInQueueOrderThenSortingOrderAndDepth) {
  MakeCamera("main", 0.0F);
  auto opaque = std::make_shared<Material>("Standard", "opaque");
  auto glass = std::make_shared<Material>("Transparent", "glass");
  glass->SetShaderRenderQueue(Material::kTransparentQueue);
  MakeRenderer("glass_near", glass, {0, 0, 3});
  MakeRenderer("glass_far", glass, {0, 0, 9});
  MakeRenderer("far", opaque, {0, 0, 9});
  MakeRenderer("near", opaque, {0, 0, 3});
  MeshRenderer* top = MakeRenderer("top", opaque, {0, 0, 1});
  // At z = 1 this is the nearest opaque object and would be drawn first by distance; sorting order
  // 1 moves it behind the others, yet still ahead of the transparent queue.
  top->SetSortingOrder(1);
  // material() gives this renderer a copy of its own, so the float doesn't reach "near" and "far",
  // which go on sharing the opaque material.
  top->material()->SetFloat("_ColorRange", 0.7F);

  const FrameDrawList f = RenderContext::Current().BuildFrame();
  ASSERT_EQ(f.passes.size(), 1U);
  std::vector<std::string> order;
  for (const DrawItem& item : f.passes[0].items) {
    // The label joins the shader, "+own" if the material has floats, and the first digit of the
    // model matrix's z translation, so a box at z = 9 gives "Standard@9". One digit is enough only
    // while positions stay below 10.
    const DrawMaterial& m = MaterialOf(f, item);
    order.push_back(m.shader + (m.floats.empty() ? "" : "+own") + "@" +
                    std::to_string(item.model[3][2]).substr(0, 1));
  }
  // Opaque front to back, then sorting order, then transparent back to front.
  EXPECT_EQ(order, (std::vector<std::string>{"Standard@3", "Standard@9", "Standard+own@1", "Transparent@9",
                                             "Transparent@3"}));
}

TEST_F(DrawList, MeshesUploadOnceFollowChangesAndGoWithTheirAsset) {
  MakeCamera("main", 0.0F);
  auto mat = std::make_shared<Material>();
  // A separate mesh, so the test can edit and release it without touching the built-in box.
  auto mesh = std::make_shared<Mesh>(Mesh::CreatePrimitive(PrimitiveType::Quad));
  MeshRenderer* a = MakeRenderer("a", mat, {0, 0, 2}, mesh);
  MakeRenderer("b", mat, {1, 0, 2}, mesh);
  MakeRenderer("c", mat, {2, 0, 2});  // the shared box
  Step(3);
  // Three renderers over three frames make two uploads: the quad shared by "a" and "b", and the
  // box.
  EXPECT_EQ(device_->liveMeshCount(), 2U);
  const MeshId first = device_->lastFrame().passes[0].items[0].mesh;

  // An edited mesh is uploaded again and the old copy freed.
  mesh->SetVertices(mesh->vertices());
  Step();
  EXPECT_EQ(device_->liveMeshCount(), 2U);
  EXPECT_FALSE(device_->IsLive(first));

  // Once no renderer holds the mesh, its device copy goes.
  a->SetMesh(nullptr);
  GameObject::Destroy(GameObject::Find("b"));
  mesh.reset();
  Step(2);
  EXPECT_EQ(device_->liveMeshCount(), 1U);
  // A different device starts clean; the old one gets everything back.
  auto other = std::make_shared<NullRenderDevice>();
  RenderContext::Current().SetDevice(other);
  // The old device is emptied by the switch itself, before another frame is drawn.
  EXPECT_EQ(device_->liveMeshCount(), 0U);
  Step();
  EXPECT_EQ(other->liveMeshCount(), 1U);
}

TEST_F(DrawList, StaticBatchDrawsOneItemPerGroupFromItsCombinedMesh) {
  MakeCamera("main", 0.0F);
  auto wall = std::make_shared<Material>("Standard", "wall");
  auto floor = std::make_shared<Material>("Standard", "floor");
  GameObject* root = world().Create("scene");
  std::vector<MeshRenderer*> walls;
  for (int i = 0; i < 3; ++i) {
    walls.push_back(MakeRenderer("w" + std::to_string(i), wall, {static_cast<float>(i), 0, 5}));
    walls.back()->transform().SetParent(&root->transform());
  }
  MakeRenderer("f", floor, {0, -1, 5})->transform().SetParent(&root->transform());
  MakeRenderer("loose", wall, {0, 2, 5});  // outside the root: drawn on its own
  // Combine counts the members it took: three walls and the floor under the root.
  ASSERT_EQ(StaticBatching::Combine(root), 4);

  struct Case {
    const char* what;
    int switched_off;  // index into walls, -1 none
    size_t items;
    std::vector<uint32_t> wall_counts;  // index counts of the wall group's items
  };
  const uint32_t box = static_cast<uint32_t>(Mesh::Primitive(PrimitiveType::Box)->indexCount());
  // The item count is the wall runs plus one for the floor and one for the loose box. With a
  // middle member off, the remaining walls are no longer adjacent in the combined index buffer, so
  // they need two draws: 2 + 1 + 1 = 4.
  const std::vector<Case> cases = {
      {"all members on", -1, 3, {3 * box}},
      {"last member off", 2, 3, {2 * box}},
      {"middle member off splits the run", 1, 4, {box, box}},
  };
  for (const Case& c : cases) {
    // Each case sets the state of every wall, so nothing carries over from the case before.
    for (size_t i = 0; i < walls.size(); ++i) { walls[i]->SetEnabled(static_cast<int>(i) != c.switched_off); }
    const FrameDrawList f = RenderContext::Current().BuildFrame();
    ASSERT_EQ(f.passes.size(), 1U);
    const std::vector<DrawItem>& items = f.passes[0].items;
    EXPECT_EQ(items.size(), c.items) << c.what;
    const int wall_group = walls[0]->staticBatchIndex();
    const StaticBatchGroup& g = StaticBatching::Groups().at(static_cast<size_t>(wall_group));
    std::vector<uint32_t> counts;
    for (const DrawItem& item : items) {
      if (item.static_batch != wall_group) { continue; }
      counts.push_back(item.index_count);
      EXPECT_EQ(item.model, glm::mat4(1.0F)) << c.what << ": the combined mesh is in world space";
      EXPECT_TRUE(device_->IsLive(item.mesh)) << c.what;
    }
    EXPECT_EQ(counts, c.wall_counts) << c.what;
    // Two equal counts alone would not show which members were drawn. The later run must start
    // where the third wall's range starts, which proves that the gap is the middle wall.
    if (c.switched_off == 1) {
      uint32_t last_start = 0;
      for (const DrawItem& item : items) {
        if (item.static_batch == wall_group) { last_start = std::max(last_start, item.index_start); }
      }
      EXPECT_EQ(last_start, g.ranges[2].indexStart) << c.what;
    }
  }
  // The loose box and the two groups' meshes: the members' own box is never uploaded.
  EXPECT_EQ(device_->liveMeshCount(), 3U);
}

TEST_F(DrawList, BrokenMeshIsLeftOutWithOneError) {
  MakeCamera("main", 0.0F);
  auto broken = std::make_shared<Mesh>("broken");
  broken->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // Three vertices allow indices 0 to 2, so the 7 in position 2 points past the end.
  broken->SetTriangles({0, 1, 7});
  MakeRenderer("bad", std::make_shared<Material>(), {0, 0, 2}, broken);
  MakeRenderer("good", std::make_shared<Material>(), {0, 0, 2});
  Step(3);
  EXPECT_EQ(device_->lastFrame().passes[0].items.size(), 1U);
  // Three frames met the broken mesh, but the error appears once and not per frame.
  EXPECT_EQ(LogCount("mesh \"broken\": index 2 is 7"), 1);
  EXPECT_TRUE(LogContains("\"bad\""));
  broken->SetTriangles({0, 1, 2});  // fixed: drawn from the next frame
  Step();
  EXPECT_EQ(device_->lastFrame().passes[0].items.size(), 2U);
}

TEST(NullRenderDeviceTest, RefusesWhatDoesNotFit) {
  EngineFixture fixture;
  NullRenderDevice device;
  const std::vector<glm::vec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<glm::vec3> two_normals = {{0, 0, -1}, {0, 0, -1}};
  const std::vector<uint32_t> good = {0, 1, 2};
  const std::vector<uint32_t> past = {0, 1, 3};
  const std::vector<uint32_t> partial = {0, 1};
  struct Case {
    MeshUpload upload;
    const char* log;
  };
  // Each upload breaks one rule: two normals for three vertices, an index equal to the vertex
  // count, and two indices where triangles need a multiple of three. A refusal gives a null id and
  // a log line, not an exception.
  for (const Case& c : std::vector<Case>{{{v, two_normals, {}, good}, "2 normals"},
                                         {{v, {}, {}, past}, "index 2 is 3"},
                                         {{v, {}, {}, partial}, "not a whole number"}}) {
    EXPECT_TRUE(device.CreateMesh(c.upload).IsNull()) << c.log;
    EXPECT_TRUE(fixture.LogContains(c.log)) << c.log;
  }
  const MeshId mesh = device.CreateMesh({v, {}, {}, good});
  EXPECT_FALSE(mesh.IsNull());
  EXPECT_TRUE(device.CreateTexture(0, 4, {}).IsNull());
  // A 2 by 2 texture at four bytes per pixel needs 16 bytes, so 15 is one short.
  const std::vector<uint8_t> short_pixels(15);
  EXPECT_TRUE(device.CreateTexture(2, 2, short_pixels).IsNull());
  EXPECT_TRUE(fixture.LogContains("15 bytes for 2 x 2"));
  const TextureId tex = device.CreateTexture(2, 2, std::vector<uint8_t>(16));
  EXPECT_FALSE(tex.IsNull());
  device.DestroyMesh(mesh);
  // The second destroy is deliberate: a stale id is reported and otherwise ignored.
  device.DestroyMesh(mesh);
  EXPECT_TRUE(fixture.LogContains("mesh 1 is not live"));
  device.DestroyTexture(tex);
  // Zero here also shows that the refused uploads left nothing behind.
  EXPECT_EQ(device.liveMeshCount() + device.liveTextureCount(), 0U);
}

}  // namespace
}  // namespace eng::test
