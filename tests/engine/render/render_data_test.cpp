// Render data: material copies on first access, material properties and queues, primitive
// meshes (bounds, winding, streams), renderer bounds, static batching, particle bursts,
// trails and the per-engine render settings.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_burst.h"
#include "engine/render/render_settings.h"
#include "engine/render/static_batching.h"
#include "engine/render/trail_renderer.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

class RenderData : public ::testing::Test, public EngineFixture {
 protected:
  MeshRenderer* MakeRenderer(const std::string& name, std::shared_ptr<Material> mat,
                             GameObject* parent = nullptr, PrimitiveType type = PrimitiveType::Box) {
    GameObject* go = world().Create(name);
    if (parent != nullptr) { go->transform().SetParent(&parent->transform()); }
    auto* r = go->AddComponent<MeshRenderer>(Mesh::Primitive(type));
    r->SetSharedMaterial(std::move(mat));
    return r;
  }
};

TEST_F(RenderData, MaterialCopiedOnFirstAccessLeavesTheSharedOneUnchanged) {
  auto shared = std::make_shared<Material>("Custom/Role");
  shared->SetFloat("_ColorRange", 0.0F);
  MeshRenderer* a = MakeRenderer("a", shared);
  MeshRenderer* b = MakeRenderer("b", shared);

  std::shared_ptr<Material> own = a->material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared);
  EXPECT_EQ(a->material(), own);        // one copy, made once
  EXPECT_EQ(a->sharedMaterial(), own);  // the slot now holds the copy
  EXPECT_TRUE(a->HasOwnMaterial(0));
  own->SetFloat("_ColorRange", 0.7F);
  own->SetColor("_HintColor", {1, 0, 0, 1});
  EXPECT_FLOAT_EQ(shared->GetFloat("_ColorRange"), 0.0F);
  EXPECT_FALSE(shared->HasColor("_HintColor"));
  EXPECT_EQ(b->sharedMaterial(), shared);
  EXPECT_EQ(own->shaderName(), "Custom/Role");
  EXPECT_NE(own->uid(), shared->uid());

  // Assigning a shared material makes the slot shared again.
  a->SetSharedMaterial(shared);
  EXPECT_FALSE(a->HasOwnMaterial(0));
  // Every slot gets its own copy through materials().
  b->SetSharedMaterials({shared, nullptr, shared});
  const auto mats = b->materials();
  ASSERT_EQ(mats.size(), 3U);
  EXPECT_NE(mats[0], shared);
  EXPECT_EQ(mats[1], nullptr);
  EXPECT_NE(mats[2], mats[0]);
  // Without materials there is nothing to copy.
  MeshRenderer* bare = MakeRenderer("bare", nullptr);
  bare->SetSharedMaterials({});
  EXPECT_EQ(bare->material(), nullptr);
}

TEST_F(RenderData, MaterialPropertiesAndRenderQueue) {
  Material m("Custom/CameraFade");
  EXPECT_FLOAT_EQ(m.GetFloat("_AMount"), 0.0F);  // unset names read as the fallback
  EXPECT_EQ(m.color(), Color::White());
  EXPECT_EQ(m.mainTexture(), nullptr);
  m.SetFloat("_AMount", -0.5F);
  m.SetFloat("_AMount", -0.25F);
  EXPECT_FLOAT_EQ(m.GetFloat("_AMount"), -0.25F);
  EXPECT_EQ(m.floats().size(), 1U);
  m.SetColor({0.1F, 0.2F, 0.3F, 1.0F});
  EXPECT_EQ(m.GetColor("_Color"), (Color{0.1F, 0.2F, 0.3F, 1.0F}));
  auto tex = std::make_shared<Texture>("role", 64, 32);
  m.SetMainTexture(tex);
  EXPECT_EQ(m.GetTexture("_MainTex"), tex);
  m.SetTexture("_MainTex", nullptr);
  EXPECT_FALSE(m.HasTexture("_MainTex"));

  EXPECT_EQ(m.renderQueue(), Material::kGeometryQueue);
  m.SetShaderRenderQueue(Material::kTransparentQueue);
  EXPECT_EQ(m.renderQueue(), 3000);
  m.SetRenderQueue(m.shaderRenderQueue() + 5);
  EXPECT_EQ(m.renderQueue(), 3005);
  m.SetRenderQueue(-1);
  EXPECT_EQ(m.renderQueue(), 3000);
}

TEST(PrimitiveMeshes, BoundsStreamsAndWinding) {
  struct Case {
    PrimitiveType type;
    glm::vec3 extents;
  };
  const std::vector<Case> cases = {
      {PrimitiveType::Box, {0.5F, 0.5F, 0.5F}},     {PrimitiveType::Sphere, {0.5F, 0.5F, 0.5F}},
      {PrimitiveType::Capsule, {0.5F, 1.0F, 0.5F}}, {PrimitiveType::Cylinder, {0.5F, 1.0F, 0.5F}},
      {PrimitiveType::Plane, {5.0F, 0.0F, 5.0F}},   {PrimitiveType::Quad, {0.5F, 0.5F, 0.0F}},
  };
  for (const Case& c : cases) {
    const std::string name(PrimitiveName(c.type));
    const std::shared_ptr<const Mesh> mesh = Mesh::Primitive(c.type);
    EXPECT_EQ(Mesh::Primitive(c.type), mesh) << name;  // one shared instance
    EXPECT_EQ(mesh->Check(), "") << name;
    EXPECT_GT(mesh->indexCount(), 0U) << name;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(mesh->bounds().center[k], 0.0F, 1e-5F) << name;
      EXPECT_NEAR(mesh->bounds().extents[k], c.extents[k], 1e-5F) << name;
    }
    for (size_t i = 0; i < mesh->vertexCount(); ++i) {
      EXPECT_NEAR(glm::length(mesh->normals()[i]), 1.0F, 1e-4F) << name;
      EXPECT_TRUE(mesh->uv()[i].x >= 0.0F && mesh->uv()[i].x <= 1.0F && mesh->uv()[i].y >= 0.0F &&
                  mesh->uv()[i].y <= 1.0F)
          << name;
    }
    // Clockwise from the front in a left-handed world: cross(b - a, c - a) points outwards.
    const auto& v = mesh->vertices();
    const auto& n = mesh->normals();
    const auto& t = mesh->triangles();
    int wrong = 0;
    for (size_t i = 0; i < t.size(); i += 3) {
      const glm::vec3 face = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
      if (!(glm::dot(face, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]) > 0.0F)) { ++wrong; }
    }
    EXPECT_EQ(wrong, 0) << name;
  }
  // The quad faces a camera that looks along +z.
  EXPECT_EQ(Mesh::Primitive(PrimitiveType::Quad)->normals().front(), glm::vec3(0, 0, -1));
  // A fresh primitive is a separate, editable asset.
  Mesh own = Mesh::CreatePrimitive(PrimitiveType::Box);
  EXPECT_NE(own.uid(), Mesh::Primitive(PrimitiveType::Box)->uid());
  own.SetVertices({{0, 0, 0}, {2, 4, 6}});
  EXPECT_EQ(own.bounds(), Bounds::FromMinMax({0, 0, 0}, {2, 4, 6}));
  EXPECT_NE(own.Check(), "");  // normals and indices no longer fit
}

TEST_F(RenderData, RendererBoundsAreInWorldSpace) {
  MeshRenderer* r = MakeRenderer("crate", nullptr);
  r->transform().SetPosition({1, 2, 3});
  r->transform().SetLocalScale({2, 1, 1});
  r->transform().SetEulerAngles({0, 90, 0});
  const Bounds b = r->bounds();
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(b.center[k], glm::vec3(1, 2, 3)[k], 1e-5F);
    EXPECT_NEAR(b.extents[k], glm::vec3(0.5F, 0.5F, 1.0F)[k], 1e-5F);
  }
}

TEST_F(RenderData, StaticBatchingMarksRenderersAndRecordsGroups) {
  auto wall = std::make_shared<Material>("Standard", "wall");
  auto floor = std::make_shared<Material>("Standard", "floor");
  GameObject* root = world().Create("scene");
  MeshRenderer* w1 = MakeRenderer("w1", wall, root);
  MeshRenderer* w2 = MakeRenderer("w2", wall, root, PrimitiveType::Quad);
  w2->transform().SetLocalPosition({10, 0, 0});
  MeshRenderer* f = MakeRenderer("f", floor, root, PrimitiveType::Plane);
  MeshRenderer* lit = MakeRenderer("lit", wall, root);
  lit->SetLightmapIndex(0);
  GameObject* skin_go = world().Create("soldier");
  skin_go->transform().SetParent(&root->transform());
  auto* skinned = skin_go->AddComponent<SkinnedMeshRenderer>(Mesh::Primitive(PrimitiveType::Capsule));
  skinned->SetSharedMaterial(wall);
  MeshRenderer* off = MakeRenderer("off", wall, root);
  off->SetEnabled(false);
  MeshRenderer* outside = MakeRenderer("outside", wall);

  EXPECT_EQ(StaticBatching::Combine(root), 4);
  for (Renderer* r : std::vector<Renderer*>{w1, w2, f, lit}) {
    EXPECT_TRUE(r->isPartOfStaticBatch()) << r->gameObject()->name();
  }
  for (Renderer* r : std::vector<Renderer*>{skinned, off, outside}) {
    EXPECT_FALSE(r->isPartOfStaticBatch()) << r->gameObject()->name();
  }

  const auto& groups = StaticBatching::Groups();
  ASSERT_EQ(groups.size(), 3U);  // wall, floor, wall with light map 0
  EXPECT_EQ(w1->staticBatchIndex(), w2->staticBatchIndex());
  EXPECT_NE(w1->staticBatchIndex(), f->staticBatchIndex());
  EXPECT_NE(w1->staticBatchIndex(), lit->staticBatchIndex());
  const StaticBatchGroup& g = groups[static_cast<size_t>(w1->staticBatchIndex())];
  EXPECT_EQ(g.renderers.size(), 2U);
  EXPECT_EQ(g.root.Get(), root);
  const auto box = Mesh::Primitive(PrimitiveType::Box);
  const auto quad = Mesh::Primitive(PrimitiveType::Quad);
  EXPECT_EQ(g.combined->vertexCount(), box->vertexCount() + quad->vertexCount());
  EXPECT_EQ(g.combined->Check(), "");
  ASSERT_EQ(g.ranges.size(), 2U);
  EXPECT_EQ(g.ranges[1].indexStart, box->indexCount());
  // World space: the quad's part sits 10 m to the right.
  EXPECT_NEAR(g.bounds.max().x, 10.5F, 1e-5F);
  EXPECT_NEAR(g.bounds.min().x, -0.5F, 1e-5F);

  // Batched renderers are not batched twice; a null root batches nothing.
  EXPECT_EQ(StaticBatching::Combine(root), 0);
  EXPECT_EQ(StaticBatching::Combine(nullptr), 0);
  EXPECT_EQ(StaticBatching::Groups().size(), 3U);

  // The next scene's batch: the gone scene's groups free their slots, which the new groups take.
  world().Destroy(root);
  world().FlushDestroyed();
  GameObject* next = world().Create("next scene");
  MeshRenderer* n1 = MakeRenderer("n1", floor, next);
  EXPECT_EQ(StaticBatching::Combine(next), 1);
  ASSERT_EQ(StaticBatching::Groups().size(), 1U);
  EXPECT_EQ(n1->staticBatchIndex(), 0);
  EXPECT_NE(StaticBatching::Groups()[0].combined, nullptr);
  EXPECT_EQ(StaticBatching::Groups()[0].root.Get(), next);
}

// Memory grew with every battle: each scene load added group slots that were never reused.
// 1,000 loads and unloads of a two-group scene, with a kept scene batched alongside, hold the
// slot count at what the live scenes need; a member that outlived its root leaves the batch.
TEST_F(RenderData, StaticBatchSlotsAreReusedAcrossSceneLoads) {
  auto wall = std::make_shared<Material>("Standard", "wall");
  auto floor = std::make_shared<Material>("Standard", "floor");
  GameObject* kept = world().Create("kept");
  MeshRenderer* k = MakeRenderer("k", wall, kept);
  ASSERT_EQ(StaticBatching::Combine(kept), 1);
  MeshRenderer* survivor = nullptr;
  for (int cycle = 0; cycle < 1000; ++cycle) {
    GameObject* scene = world().Create("scene");
    MakeRenderer("w", wall, scene);
    MeshRenderer* f = MakeRenderer("f", floor, scene, PrimitiveType::Plane);
    ASSERT_EQ(StaticBatching::Combine(scene), 2) << "cycle " << cycle;
    ASSERT_LE(StaticBatching::Groups().size(), 3U) << "cycle " << cycle;
    if (cycle == 500) {
      f->transform().SetParent(nullptr);  // outlives its scene
      survivor = f;
    }
    world().Destroy(scene);
    world().FlushDestroyed();
  }
  EXPECT_EQ(k->staticBatchIndex(), 0);
  EXPECT_NE(StaticBatching::Groups()[0].combined, nullptr) << "the kept scene's group is untouched";
  ASSERT_NE(survivor, nullptr);
  EXPECT_FALSE(survivor->isPartOfStaticBatch()) << "its slot went to another group";
}

TEST_F(RenderData, ParticleBurstPlaysForItsLifetime) {
  GameObject* go = world().Create("hit");
  go->transform().SetPosition({1, 2, 3});
  go->SetActive(false);
  auto* burst = go->AddComponent<ParticleBurst>();
  burst->SetCount(8);
  burst->SetSpeed(2.0F);
  burst->SetLifetime(0.5F);
  EXPECT_FALSE(burst->isPlaying());
  go->SetActive(true);  // taken from the pool: plays on enable
  ASSERT_TRUE(burst->isPlaying());
  EXPECT_EQ(burst->particleCount(), 8);
  Step(6);  // 0.1 s
  EXPECT_NEAR(burst->time(), 0.1F, 1e-4F);
  for (const auto& p : burst->particles()) {
    EXPECT_NEAR(glm::length(p.position - glm::vec3(1, 2, 3)), 0.2F, 1e-3F);
  }
  EXPECT_TRUE(RunUntil([&] { return !burst->isPlaying(); }, 60));
  EXPECT_EQ(engine().time().frameCount, 30U);  // 0.5 s at 60 frames per second
  EXPECT_EQ(burst->particleCount(), 0);

  burst->SetLoop(true);
  burst->Play();
  Step(40);
  EXPECT_TRUE(burst->isPlaying());
  EXPECT_EQ(burst->particleCount(), 8);
  burst->Stop();
  EXPECT_FALSE(burst->isPlaying());
  EXPECT_EQ(burst->particleCount(), 0);
  burst->Play();
  go->SetActive(false);  // back to the pool
  EXPECT_FALSE(burst->isPlaying());
}

TEST_F(RenderData, TrailKeepsPointsForItsTimeWhileEmitting) {
  GameObject* coin = world().Create("coin");
  auto* trail = coin->AddComponent<TrailRenderer>();
  trail->SetTime(0.1F);  // six frames
  for (int i = 0; i < 4; ++i) {
    coin->transform().SetPosition({static_cast<float>(i), 0, 0});
    Step();
  }
  EXPECT_EQ(trail->positionCount(), 4);
  EXPECT_EQ(trail->points().back().position, glm::vec3(3, 0, 0));
  for (int i = 4; i < 14; ++i) {
    coin->transform().SetPosition({static_cast<float>(i), 0, 0});
    Step();
  }
  EXPECT_LE(trail->positionCount(), 7);
  EXPECT_GE(trail->points().front().position.x, 7.0F);
  trail->SetEmitting(false);
  Step(10);
  EXPECT_EQ(trail->positionCount(), 0);
  trail->SetEmitting(true);
  Step();
  trail->SetEnabled(false);  // a coin back in its pool forgets its path
  EXPECT_EQ(trail->positionCount(), 0);
}

TEST(RenderSettingsTest, FogFactorByMode) {
  struct Case {
    FogMode mode;
    float distance;
    float expected;
  };
  const std::vector<Case> cases = {
      {FogMode::Linear, 0.0F, 1.0F},
      {FogMode::Linear, 15.0F, 0.5F},
      {FogMode::Linear, 40.0F, 0.0F},
      {FogMode::Exponential, 10.0F, std::exp(-1.0F)},
      {FogMode::ExponentialSquared, 10.0F, std::exp(-1.0F)},
      {FogMode::ExponentialSquared, 0.0F, 1.0F},
  };
  RenderSettings s;
  s.fog = true;
  s.fogStartDistance = 10.0F;
  s.fogEndDistance = 20.0F;
  s.fogDensity = 0.1F;
  for (const Case& c : cases) {
    s.fogMode = c.mode;
    EXPECT_NEAR(s.FogFactor(c.distance), c.expected, 1e-5F)
        << static_cast<int>(c.mode) << " at " << c.distance;
  }
  s.fog = false;
  EXPECT_FLOAT_EQ(s.FogFactor(1000.0F), 1.0F);
  s.fog = true;
  s.fogMode = FogMode::Linear;
  s.fogEndDistance = s.fogStartDistance;  // no band: a sharp wall instead of a division by zero
  EXPECT_FLOAT_EQ(s.FogFactor(9.0F), 1.0F);
  EXPECT_FLOAT_EQ(s.FogFactor(11.0F), 0.0F);
}

TEST(RenderSettingsTest, SettingsBelongToTheirEngine) {
  EngineFixture first;
  RenderSettings::Current().fog = true;
  RenderSettings::Current().fogColor = {1, 0, 0, 1};
  LightmapSettings::Current().lightmaps.push_back({std::make_shared<Texture>("lm0", 4, 4), nullptr, nullptr});
  EXPECT_TRUE(RenderSettings::Current().fog);
  {
    EngineFixture second;
    EXPECT_FALSE(RenderSettings::Current().fog);
    EXPECT_TRUE(LightmapSettings::Current().lightmaps.empty());
  }
  EXPECT_EQ(RenderSettings::Current().fogColor, (Color{1, 0, 0, 1}));
  EXPECT_EQ(LightmapSettings::Current().lightmaps.size(), 1U);
  // A scene unload keeps them: they belong to the engine, not to a scene.
  first.world().UnloadScene();
  first.Step();
  EXPECT_TRUE(RenderSettings::Current().fog);
}

}  // namespace
}  // namespace eng::test
