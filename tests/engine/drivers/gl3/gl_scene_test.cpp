// Scene frames through the GL device, read back: a box where the camera projects it, a static
// batch drawn at once where its members stood, each fog
// mode's darkening, cameras by depth with their (shaken) viewports, an empty depth-only
// camera's clear kept for a later camera that does not clear, render-to-texture, the
// material properties of the battle's effects, blending of transparent queues, the camera
// fade's full-screen pass, a projector's shadow from a shadow camera, and uploads that do not
// fit.
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/tags_layers.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_burst.h"
#include "engine/render/projector.h"
#include "engine/render/render_context.h"
#include "engine/render/render_settings.h"
#include "engine/render/static_batching.h"
#include "engine/render/trail_renderer.h"
#include "tests/engine/drivers/gl3/gl_fixture.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

EngineOptions ScreenOptions() {
  EngineOptions o;
  o.screen_width = kScreenW;
  o.screen_height = kScreenH;
  return o;
}

class GlScene : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) { return; }
    engine_ = std::make_unique<EngineFixture>(ScreenOptions());
    RenderContext::Current().SetDevice(device_);
  }
  void TearDown() override {
    if (engine_) { EXPECT_FALSE(engine_->LogContains("GL error")) << "the driver reported an error"; }
    engine_.reset();  // frees the context's device copies while the GL context lives
    GlTest::TearDown();
  }

  Camera* MakeCamera(const std::string& name, float depth, Color background,
                     CameraClearFlags clear = CameraClearFlags::SolidColor) {
    GameObject* go = engine_->world().Create(name);
    auto* cam = go->AddComponent<Camera>();
    cam->SetDepth(depth);
    cam->SetClearFlags(clear);
    cam->SetBackgroundColor(background);
    return cam;
  }
  std::shared_ptr<Material> MakeMaterial(const std::string& shader, Color color, int queue = -1) {
    auto mat = std::make_shared<Material>(shader);
    mat->SetColor(color);
    if (queue >= 0) { mat->SetRenderQueue(queue); }
    return mat;
  }
  MeshRenderer* MakeBox(const glm::vec3& pos, std::shared_ptr<Material> mat,
                        PrimitiveType type = PrimitiveType::Box) {
    GameObject* go = engine_->world().Create("box");
    go->transform().SetPosition(pos);
    auto* r = go->AddComponent<MeshRenderer>(Mesh::Primitive(type));
    r->SetSharedMaterial(std::move(mat));
    return r;
  }
  Pixel At(const Camera& cam, const glm::vec3& world) {
    const glm::vec3 p = cam.WorldToScreenPoint(world);
    return ReadPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }

  std::unique_ptr<EngineFixture> engine_;
};

TEST_F(GlScene, BoxLandsWhereTheCameraProjectsIt) {
  Camera* cam = MakeCamera("main", 0, {0.1F, 0.1F, 0.3F, 1.0F});
  MakeBox({1.0F, 0.6F, 6.0F}, MakeMaterial("Standard", {0.9F, 0.1F, 0.1F, 1.0F}));
  const uint64_t calls_before = device_->drawCallCount();
  engine_->Step();
  EXPECT_EQ(device_->drawCallCount() - calls_before, 1U) << "one box, one draw call (clears are none)";

  const Pixel box = At(*cam, {1.0F, 0.6F, 5.5F});  // the face towards the camera
  EXPECT_GT(box.r, 100) << box;
  EXPECT_LT(box.g, 40) << box;
  // Mirrored through the view axis: a flipped x or y would put the box here.
  for (const glm::vec3 mirror : {glm::vec3(-1.0F, 0.6F, 5.5F), glm::vec3(1.0F, -0.6F, 5.5F)}) {
    const Pixel bg = At(*cam, mirror);
    EXPECT_NEAR(bg.r, 26, 2) << bg;
    EXPECT_NEAR(bg.b, 77, 2) << bg;
  }
}

TEST_F(GlScene, StaticBatchDrawsOnceWhereItsBoxesStood) {
  Camera* cam = MakeCamera("main", 0, {0.1F, 0.1F, 0.3F, 1.0F});
  GameObject* root = engine_->world().Create("scene");
  const std::vector<glm::vec3> spots = {{-1.5F, 1.0F, 7.0F}, {0.0F, -0.8F, 6.0F}, {1.4F, 0.5F, 8.0F}};
  auto green = MakeMaterial("Standard", {0.1F, 0.9F, 0.1F, 1.0F});  // shared: one group
  for (const glm::vec3& p : spots) { MakeBox(p, green)->transform().SetParent(&root->transform()); }

  const auto face_of = [](glm::vec3 p) { return p - glm::vec3(0.0F, 0.0F, 0.5F); };
  uint64_t before = device_->drawCallCount();
  engine_->Step();
  EXPECT_EQ(device_->drawCallCount() - before, spots.size()) << "apart: one call per box";
  std::vector<Pixel> apart;
  for (const glm::vec3& p : spots) { apart.push_back(At(*cam, face_of(p))); }

  ASSERT_EQ(StaticBatching::Combine(root), static_cast<int>(spots.size()));
  before = device_->drawCallCount();
  engine_->Step();
  EXPECT_EQ(device_->drawCallCount() - before, 1U) << "batched: one call for the group";
  for (size_t i = 0; i < spots.size(); ++i) {
    const Pixel now = At(*cam, face_of(spots[i]));
    EXPECT_GT(now.g, 100) << "box " << i << ": " << now;
    EXPECT_NEAR(now.r, apart[i].r, 2) << "box " << i;
    EXPECT_NEAR(now.g, apart[i].g, 2) << "box " << i;
    EXPECT_NEAR(now.b, apart[i].b, 2) << "box " << i;
  }
  const Pixel between = At(*cam, {-0.75F, 0.1F, 6.5F});
  EXPECT_NEAR(between.b, 77, 2) << "nothing drawn between the boxes: " << between;
}

TEST_F(GlScene, KeyLightShadesFacesByTheirTurnToIt) {
  Camera* cam = MakeCamera("main", 0, {0, 0, 0, 1});
  cam->transform().SetPosition({0.0F, 3.0F, 0.0F});
  cam->transform().SetEulerAngles({30.0F, 0.0F, 0.0F});  // looking down onto the top face
  MakeBox({0.0F, 0.0F, 5.0F}, MakeMaterial("Standard", Color::White()));
  engine_->Step();
  const Pixel top = At(*cam, {0.0F, 0.5F, 5.0F});
  const Pixel front = At(*cam, {0.0F, -0.2F, 4.5F});
  // The light falls from above: the top face is the brighter one, both above the ambient.
  EXPECT_GT(top.Brightness(), front.Brightness() + 60) << top << front;
  EXPECT_GT(front.Brightness(), 3 * 51 + 20) << front;
  EXPECT_GE(top.r, top.b) << "warm light: " << top;
}

struct FogCase {
  const char* name;
  bool on;
  FogMode mode;
  float start, end, density;
};

TEST_F(GlScene, FogDarkensFarBoxesTowardTheFogColour) {
  const FogCase cases[] = {
      {"off", false, FogMode::Linear, 0, 0, 0},
      {"linear", true, FogMode::Linear, 2.0F, 40.0F, 0},
      // The near box lies wholly before the start: drawn without the fog's work, unchanged.
      {"linear, the near box before its start", true, FogMode::Linear, 20.0F, 40.0F, 0},
      // A sharp wall at its end (10) although the start (40) lies past the far box.
      {"linear wall nearer than its start", true, FogMode::Linear, 40.0F, 10.0F, 0},
      {"exponential", true, FogMode::Exponential, 0, 0, 0.04F},
      {"exponential squared", true, FogMode::ExponentialSquared, 0, 0, 0.04F},
  };
  Camera* cam = MakeCamera("main", 0, {0, 0, 0, 1});
  const glm::vec3 near_face{-1.0F, 0.0F, 3.5F};
  const glm::vec3 far_face{3.0F, 0.0F, 29.5F};
  MakeBox(near_face + glm::vec3(0, 0, 0.5F), MakeMaterial("Unlit/Color", Color::White()));
  MakeBox(far_face + glm::vec3(0, 0, 0.5F), MakeMaterial("Unlit/Color", Color::White()));
  for (const FogCase& c : cases) {
    SCOPED_TRACE(c.name);
    RenderSettings& s = RenderContext::Current().settings();
    s.fog = c.on;
    s.fogMode = c.mode;
    s.fogColor = Color::Black();
    s.fogStartDistance = c.start;
    s.fogEndDistance = c.end;
    s.fogDensity = c.density;
    engine_->Step();
    const Pixel near = At(*cam, near_face);
    const Pixel far = At(*cam, far_face);
    EXPECT_NEAR(near.g, 255.0F * s.FogFactor(glm::length(near_face)), 4) << near;
    EXPECT_NEAR(far.g, 255.0F * s.FogFactor(glm::length(far_face)), 4) << far;
    if (c.on) { EXPECT_LT(far.g + 20, near.g); }
  }
}

struct CameraCase {
  const char* name;
  float overlay_depth;
  Rect overlay_rect;
  CameraClearFlags overlay_clear;
  glm::ivec2 green_at;  // pixel expected in the overlay's colour (-1: none)
  glm::ivec2 blue_at;   // pixel expected in the base camera's colour
};

TEST_F(GlScene, CamerasDrawByDepthInsideTheirViewports) {
  const CameraCase cases[] = {
      {"overlay in the top-right quarter",
       1,
       {0.5F, 0.5F, 0.5F, 0.5F},
       CameraClearFlags::SolidColor,
       {240, 426},
       {80, 142}},
      {"lower depth draws first and is covered",
       -1,
       {0.5F, 0.5F, 0.5F, 0.5F},
       CameraClearFlags::SolidColor,
       {-1, -1},
       {240, 426}},
      {"shaken past the right edge",
       1,
       {0.75F, 0.0F, 0.5F, 1.0F},
       CameraClearFlags::SolidColor,
       {300, 284},
       {200, 284}},
      {"depth-only clear keeps what is below",
       1,
       {0, 0, 1, 1},
       CameraClearFlags::Depth,
       {-1, -1},
       {160, 284}},
  };
  Camera* base = MakeCamera("base", 0, {0, 0, 1, 1});
  Camera* overlay = MakeCamera("overlay", 1, {0, 1, 0, 1});
  (void)base;
  for (const CameraCase& c : cases) {
    SCOPED_TRACE(c.name);
    overlay->SetDepth(c.overlay_depth);
    overlay->SetRect(c.overlay_rect);
    overlay->SetClearFlags(c.overlay_clear);
    engine_->Step();
    if (c.green_at.x >= 0) {
      const Pixel g = ReadPixel(c.green_at.x, c.green_at.y);
      EXPECT_EQ(g.g, 255) << g;
      EXPECT_EQ(g.b, 0) << g;
    }
    const Pixel b = ReadPixel(c.blue_at.x, c.blue_at.y);
    EXPECT_EQ(b.b, 255) << b;
    EXPECT_EQ(b.g, 0) << b;
  }
}

// A camera that only clears depth and has nothing on its layers may leave its clear out, but
// not while a later camera draws over that depth without clearing it: there the far box
// must win over the near one the first camera drew.
TEST_F(GlScene, EmptyDepthOnlyCameraStillClearsForALaterCameraThatDoesNot) {
  Camera* first = MakeCamera("first", 0, {0, 0, 1, 1});
  first->SetCullingMask(1U << 0);
  Camera* empty = MakeCamera("empty", 1, {0, 0, 0, 1}, CameraClearFlags::Depth);
  empty->SetCullingMask(0U);
  Camera* last = MakeCamera("last", 2, {0, 0, 0, 1}, CameraClearFlags::Nothing);
  last->SetCullingMask(1U << 5);
  MakeBox({0, 0, 5}, MakeMaterial("Unlit/Color", Color(1, 0, 0, 1)));
  MeshRenderer* far = MakeBox({0, 0, 8}, MakeMaterial("Unlit/Color", Color(0, 1, 0, 1)));
  far->gameObject()->SetLayer(5);
  far->gameObject()->transform().SetLocalScale({3, 3, 3});
  engine_->Step();
  const Pixel p = At(*first, {0, 0, 4.5F});
  EXPECT_TRUE(p.r == 0 && p.g == 255 && p.b == 0) << "the later camera's far box over the near one: " << p;
}

// Materials of different feature sets (lit, unlit, textured) draw through their own program
// variants, interleaved within a pass; each variant takes the view of the pass that binds it,
// not of the pass that bound it first.
TEST_F(GlScene, VariantsTakeEachPassesOwnViewWhenInterleaved) {
  Camera* left = MakeCamera("left", 0, {0, 0, 1, 1});
  left->SetRect({0.0F, 0.0F, 0.5F, 1.0F});
  Camera* right = MakeCamera("right", 1, {0, 0, 1, 1});
  right->SetRect({0.5F, 0.0F, 0.5F, 1.0F});
  right->transform().SetPosition({20, 0, 0});
  auto texture =
      std::make_shared<Texture>("white", 1, 1, std::make_shared<const std::vector<uint8_t>>(4, uint8_t{255}));
  auto textured = MakeMaterial("Unlit/Texture", Color(0, 1, 0, 1));
  textured->SetMainTexture(texture);
  MakeBox({0, 0, 5}, MakeMaterial("Unlit/Color", Color(1, 0, 0, 1)));  // seen by the left camera
  MakeBox({20, 0, 5}, MakeMaterial("Standard", Color(1, 1, 1, 1)));    // by the right one
  MakeBox({20, 3, 8}, textured);
  MakeBox({0, -3, 8}, MakeMaterial("Standard", Color(1, 1, 0, 1)));
  engine_->Step();
  const Pixel red = At(*left, {0, 0, 4.5F});
  EXPECT_TRUE(red.r == 255 && red.g == 0 && red.b == 0) << red;
  const Pixel lit = At(*right, {20, 0, 4.5F});
  EXPECT_GT(lit.r, 60) << "white under the warm key light, not the blue background: " << lit;
  EXPECT_LT(lit.b, 200) << lit;
  const Pixel green = At(*right, {20, 3, 7.5F});
  EXPECT_TRUE(green.r == 0 && green.g == 255 && green.b == 0) << green;
  const Pixel yellow = At(*left, {0, -3, 7.5F});
  EXPECT_GT(yellow.r, 0) << yellow;
  EXPECT_EQ(yellow.b, 0) << yellow;
}

TEST_F(GlScene, CameraWithATargetDrawsIntoTheTextureOthersSample) {
  auto target = std::make_shared<RenderTexture>(64, 64, "_renderTex");
  Camera* into = MakeCamera("into", -1, {1, 0, 0, 1});
  into->SetTargetTexture(target);
  into->SetCullingMask(0);  // draws only its background
  Camera* cam = MakeCamera("main", 0, {0, 0, 1, 1});
  auto mat = MakeMaterial("Unlit/Texture", Color::White());
  mat->SetMainTexture(target);
  MeshRenderer* quad = MakeBox({0, 0, 3}, mat, PrimitiveType::Quad);
  quad->transform().SetLocalScale({2, 2, 1});
  engine_->Step();
  EXPECT_FALSE(target->id().IsNull());
  const Pixel centre = At(*cam, {0, 0, 3});
  EXPECT_GT(centre.r, 250) << centre;
  EXPECT_LT(centre.b, 5) << centre;
  const Pixel outside = At(*cam, {0.0F, 1.4F, 3});
  EXPECT_EQ(outside.b, 255) << outside;
}

struct EffectCase {
  const char* name;
  const char* property;  // a float, or "_HintColor"
  float value;
  glm::ivec3 expected;
};

TEST_F(GlScene, HitFlashAndHintColourChangeTheSurface) {
  const EffectCase cases[] = {
      {"plain", "", 0, {51, 51, 51}},
      {"hit flash towards white", "_ColorRange", 0.7F, {194, 194, 194}},
      {"hint colour added", "_HintColor", 1.0F, {255, 51, 51}},
  };
  Camera* cam = MakeCamera("main", 0, {0, 0, 0, 1});
  MeshRenderer* box = MakeBox({0, 0, 4}, MakeMaterial("Unlit/Color", {0.2F, 0.2F, 0.2F, 1.0F}));
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto mat = MakeMaterial("Unlit/Color", {0.2F, 0.2F, 0.2F, 1.0F});
    if (std::string(c.property) == "_HintColor") {
      mat->SetColor("_HintColor", {c.value, 0, 0, 1});
    } else if (*c.property != '\0') {
      mat->SetFloat(c.property, c.value);
    }
    box->SetSharedMaterial(mat);
    engine_->Step();
    const Pixel p = At(*cam, {0, 0, 3.5F});
    EXPECT_NEAR(p.r, c.expected.x, 3) << p;
    EXPECT_NEAR(p.g, c.expected.y, 3) << p;
  }
}

TEST_F(GlScene, TransparentQueueBlendsOverWhatIsBehind) {
  Camera* cam = MakeCamera("main", 0, {0, 0, 1, 1});
  MakeBox({0, 0, 4}, MakeMaterial("Unlit/Color", {1, 1, 1, 0.5F}, 3000));  // in front, made first
  MakeBox({0, 0, 8}, MakeMaterial("Unlit/Color", {1, 0, 0, 1}));
  engine_->Step();
  const Pixel p = At(*cam, {0, 0, 3.5F});
  // Opaque first, then the half-transparent white over it: neither hides the other.
  EXPECT_NEAR(p.r, 255, 2) << p;
  EXPECT_NEAR(p.g, 128, 3) << p;
  EXPECT_NEAR(p.b, 128, 3) << p;
}

// The fade camera covers the left half; its image is multiplied by 1 + "_AMount", the other
// camera's half stays as it was.
TEST_F(GlScene, CameraFadeDarkensItsCamerasViewportByItsAmount) {
  const std::pair<float, int> cases[] = {{0.0F, 255}, {-0.5F, 128}, {-1.0F, 0}, {-1.5F, 0}};
  MakeCamera("base", 0, Color::White());
  Camera* faded = MakeCamera("faded", 1, Color::White());
  faded->SetRect({0.0F, 0.0F, 0.5F, 1.0F});
  auto fade = std::make_shared<Material>("Custom/CameraFade");
  faded->AddImageEffect(fade);
  faded->AddImageEffect(fade);  // once is enough
  for (const auto& [amount, expected] : cases) {
    SCOPED_TRACE(amount);
    fade->SetFloat("_AMount", amount);
    engine_->Step();
    for (const glm::ivec2 at : {glm::ivec2(5, 5), glm::ivec2(80, 284), glm::ivec2(155, 560)}) {
      const Pixel p = ReadPixel(at.x, at.y);
      EXPECT_NEAR(p.r, expected, 2) << p;
      EXPECT_NEAR(p.b, expected, 2) << p;
    }
    EXPECT_EQ(ReadPixel(240, 284).r, 255) << "outside the fading camera";
  }
  faded->RemoveImageEffect(fade.get());
  engine_->Step();
  EXPECT_EQ(ReadPixel(80, 284).r, 255);
}

TEST_F(GlScene, ParticlesAndTrailsFaceTheCameraBehindTheScenesDepth) {
  Camera* cam = MakeCamera("main", 0, {0, 0, 0, 1});
  const auto burst_at = [&](const glm::vec3& pos, Color color) {
    GameObject* go = engine_->world().Create("burst");
    go->transform().SetPosition(pos);
    auto* burst = go->AddComponent<ParticleBurst>();
    burst->SetSpeed(0);
    burst->SetSize(1.0F);
    burst->SetLifetime(10);
    burst->SetColor(color);
    burst->Play();
  };
  burst_at({-1.0F, 0.5F, 5.0F}, {1, 0, 0, 1});
  burst_at({0.0F, -1.5F, 9.0F}, {0, 0, 1, 1});                                // hidden by the box
  MakeBox({0.0F, -1.5F, 5.0F}, MakeMaterial("Unlit/Color", Color::White()));  // in front of it
  GameObject* mover = engine_->world().Create("coin");
  auto* trail = mover->AddComponent<TrailRenderer>();
  trail->SetStartWidth(0.4F);
  trail->SetEndWidth(0.4F);
  trail->SetStartColor({0, 1, 0, 1});
  trail->SetEndColor({0, 1, 0, 1});
  for (int i = 0; i <= 10; ++i) {
    mover->transform().SetPosition({1.0F, -1.0F + 0.2F * static_cast<float>(i), 5.0F});
    engine_->Step();
  }
  ASSERT_GE(trail->positionCount(), 2);

  const Pixel particle = At(*cam, {-1.0F, 0.5F, 5.0F});
  EXPECT_EQ(particle.r, 255) << particle;
  const Pixel covered = At(*cam, {0.0F, -1.5F, 4.5F});
  EXPECT_EQ(covered.b, 255) << covered;
  EXPECT_EQ(covered.r, 255) << "the box, not the burst behind it: " << covered;
  const Pixel ribbon = At(*cam, {1.0F, 0.1F, 5.0F});
  EXPECT_EQ(ribbon.g, 255) << ribbon;
  EXPECT_EQ(At(*cam, {1.5F, 0.1F, 5.0F}).g, 0) << "wider than its width";
}

TEST_F(GlScene, UploadsThatDoNotFitAreRefusedNamingTheFault) {
  const std::vector<glm::vec3> verts{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<glm::vec3> two_normals{{0, 0, 1}, {0, 0, 1}};
  const std::vector<uint32_t> past_end{0, 1, 3};
  const std::vector<uint32_t> half_triangle{0, 1};
  struct MeshCase {
    const char* name;
    MeshUpload upload;
    const char* message;
  };
  const MeshCase meshes[] = {
      {"index past the vertices", {verts, {}, {}, past_end}, "past the last of 3 vertices"},
      {"not whole triangles", {verts, {}, {}, half_triangle}, "not a whole number of triangles"},
      {"normals of another length", {verts, two_normals, {}, {}}, "2 normals"},
  };
  for (const MeshCase& c : meshes) {
    SCOPED_TRACE(c.name);
    engine_->ClearLog();
    EXPECT_TRUE(device_->CreateMesh(c.upload).IsNull());
    EXPECT_TRUE(engine_->LogContains(c.message));
  }
  const std::vector<uint8_t> short_pixels(10);
  engine_->ClearLog();
  EXPECT_TRUE(device_->CreateTexture(4, 4, short_pixels).IsNull());
  EXPECT_TRUE(engine_->LogContains("10 bytes for 4 x 4 RGBA"));
  EXPECT_TRUE(device_->CreateTexture(0, 4, {}).IsNull());
  EXPECT_EQ(device_->liveMeshCount(), 0U);
  EXPECT_EQ(device_->liveTextureCount(), 0U);
}

}  // namespace
}  // namespace eng::test

namespace eng::test {
namespace {

// A shadow camera draws the casters into a texture; the projector on the same object casts
// that texture's coverage over the wall behind them, though the main camera does not see the
// casters at all. The shadow camera's larger depth does not matter: cameras with a target go
// first, so the shadow is there in the same frame.
TEST_F(GlScene, ProjectorCastsTheShadowCamerasCoverageOverTheScene) {
  const uint32_t casters = Layers::GetMask({"Caster"});
  Camera* cam = MakeCamera("main", 0, {0.0F, 0.0F, 0.0F, 1.0F});
  cam->SetCullingMask(~casters);
  MeshRenderer* wall = MakeBox({0.0F, 0.0F, 9.0F}, MakeMaterial("Unlit/Color", {0.8F, 0.8F, 0.8F, 1.0F}));
  wall->transform().SetLocalScale({8.0F, 8.0F, 0.2F});
  MeshRenderer* caster = MakeBox({-1.5F, 0.0F, 5.0F}, MakeMaterial("Standard", Color::White()));
  caster->gameObject()->SetLayer(Layers::NameToLayer("Caster"));

  GameObject* rig = engine_->world().Create("shadow");
  auto* shadow_cam = rig->AddComponent<Camera>();
  shadow_cam->SetDepth(5);
  shadow_cam->SetOrthographic(true);
  shadow_cam->SetOrthographicSize(3.0F);
  shadow_cam->SetCullingMask(casters);
  shadow_cam->SetClearFlags(CameraClearFlags::SolidColor);
  shadow_cam->SetBackgroundColor({1.0F, 1.0F, 1.0F, 0.0F});
  auto target = std::make_shared<RenderTexture>(64, 64, "ShadowTex");
  shadow_cam->SetTargetTexture(target);
  auto* projector = rig->AddComponent<Projector>();
  projector->SetOrthographic(true);
  projector->SetOrthographicSize(3.0F);
  projector->SetIgnoreLayers(casters);
  auto shadow = MakeMaterial("Projector/Shadow", {0.0F, 0.0F, 0.0F, 0.75F});
  shadow->SetTexture(kProjectorTexture, target);
  projector->SetMaterial(shadow);

  engine_->Step();
  const Pixel behind = At(*cam, {-1.5F, 0.0F, 8.85F});
  const Pixel open = At(*cam, {1.5F, 0.0F, 8.85F});
  EXPECT_GT(open.r, 180) << "the wall away from the caster keeps its colour: " << open;
  EXPECT_LT(behind.r, open.r / 2) << "behind the caster the wall is in its shadow: " << behind;
  EXPECT_NEAR(behind.r, open.r / 4, 20) << "a quarter of the colour is left at strength 0.75: " << behind;

  projector->SetEnabled(false);
  engine_->Step();
  EXPECT_GT(At(*cam, {-1.5F, 0.0F, 8.85F}).r, 180) << "no projector, no shadow";
}

}  // namespace
}  // namespace eng::test
