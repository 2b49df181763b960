// Image textures through the GL device, read back: a 2x2 checker on a quad shows upright with
// its tiling (scale, offset, repeat), world tiling repeats per metre over boxes of any size,
// a light map darkens a plane where it is dark, and images carry a box-averaged mip chain.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_context.h"
#include "engine/render/render_settings.h"
#include "tests/engine/drivers/gl3/gl_fixture.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

constexpr glm::ivec3 kRed{255, 0, 0};
constexpr glm::ivec3 kGreen{0, 255, 0};
constexpr glm::ivec3 kBlue{0, 0, 255};
constexpr glm::ivec3 kWhite{255, 255, 255};

// Rows from the top: red, green / blue, white.
std::shared_ptr<Texture> Checker() {
  auto pixels = std::make_shared<const std::vector<uint8_t>>(
      std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
  return std::make_shared<Texture>("checker", 2, 2, pixels);
}

class GlTexture : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) { return; }
    EngineOptions o;
    o.screen_width = kScreenW;
    o.screen_height = kScreenH;
    engine_ = std::make_unique<EngineFixture>(o);
    RenderContext::Current().SetDevice(device_);
    GameObject* go = engine_->world().Create("main");
    cam_ = go->AddComponent<Camera>();
    cam_->SetClearFlags(CameraClearFlags::SolidColor);
    cam_->SetBackgroundColor({0, 0, 0, 1});
  }
  void TearDown() override {
    if (engine_) { EXPECT_FALSE(engine_->LogContains("GL error")) << "the driver reported an error"; }
    engine_.reset();
    GlTest::TearDown();
  }
  MeshRenderer* Make(PrimitiveType type, const glm::vec3& pos, const glm::vec3& scale,
                     std::shared_ptr<Material> mat) {
    GameObject* go = engine_->world().Create("thing");
    go->transform().SetPosition(pos);
    go->transform().SetLocalScale(scale);
    auto* r = go->AddComponent<MeshRenderer>(Mesh::Primitive(type));
    r->SetSharedMaterial(std::move(mat));
    return r;
  }
  Pixel At(const glm::vec3& world) {
    const glm::vec3 p = cam_->WorldToScreenPoint(world);
    return ReadPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }

  std::unique_ptr<EngineFixture> engine_;
  Camera* cam_ = nullptr;
};

struct TilingCase {
  const char* name;
  glm::vec2 scale;
  glm::vec2 offset;
  // Colours at the quad's quarters: top-left, top-right, bottom-left, bottom-right.
  glm::ivec3 top_left, top_right, bottom_left, bottom_right;
};

TEST_F(GlTexture, CheckerOnAQuadShowsUprightWithItsTiling) {
  const TilingCase cases[] = {
      {"as is", {1, 1}, {0, 0}, kRed, kGreen, kBlue, kWhite},
      {"offset by half across, repeating", {1, 1}, {0.5F, 0}, kGreen, kRed, kWhite, kBlue},
      {"offset by half up", {1, 1}, {0, 0.5F}, kBlue, kWhite, kRed, kGreen},
      {"mirrored by a negative scale", {-1, 1}, {0, 0}, kGreen, kRed, kWhite, kBlue},
  };
  auto mat = std::make_shared<Material>("Unlit/Texture");
  mat->SetMainTexture(Checker());
  Make(PrimitiveType::Quad, {0, 0, 3}, {2, 2, 1}, mat);
  for (const TilingCase& c : cases) {
    SCOPED_TRACE(c.name);
    mat->SetTextureScale(Material::kMainTex, c.scale);
    mat->SetTextureOffset(Material::kMainTex, c.offset);
    engine_->Step();
    ExpectNear(At({-0.5F, 0.5F, 3}), c.top_left, 8, "top left");
    ExpectNear(At({0.5F, 0.5F, 3}), c.top_right, 8, "top right");
    ExpectNear(At({-0.5F, -0.5F, 3}), c.bottom_left, 8, "bottom left");
    ExpectNear(At({0.5F, -0.5F, 3}), c.bottom_right, 8, "bottom right");
  }
  EXPECT_EQ(device_->liveTextureCount(), 1U) << "uploaded once, whatever the tiling";
}

// One checker per metre on the face toward the camera: a wide box and a narrow one show the same
// pattern at the same world points, where mesh uv would stretch one checker over each face.
TEST_F(GlTexture, WorldTilingRepeatsPerMetreOverBoxesOfAnySize) {
  auto mat = std::make_shared<Material>("Unlit/Texture");
  mat->SetMainTexture(Checker());
  mat->SetFloat(Material::kWorldTiling, 1.0F);
  cam_->transform().SetPosition({0, 0, -6});
  // Front faces at z = 4: x from -4 to 4 (wide) and y from 1 to 3 over x from -1 to 1 (narrow).
  Make(PrimitiveType::Box, {0, -1, 5}, {8, 2, 2}, mat);
  Make(PrimitiveType::Box, {0, 2, 4.5F}, {2, 2, 1}, mat);
  engine_->Step();
  // In each metre square, from its bottom-left corner: blue, white on the bottom row; red, green above.
  struct Spot {
    glm::vec3 at;
    glm::ivec3 colour;
  };
  const Spot spots[] = {
      {{0.25F, -1.75F, 4}, kBlue}, {{0.75F, -1.75F, 4}, kWhite}, {{0.25F, -1.25F, 4}, kRed},
      {{2.25F, -1.75F, 4}, kBlue}, {{-2.75F, -0.25F, 4}, kRed},  {{2.75F, -0.75F, 4}, kWhite},
      {{0.25F, 1.25F, 4}, kBlue},  {{-0.25F, 2.75F, 4}, kGreen}, {{0.75F, 2.25F, 4}, kWhite},
  };
  for (const Spot& s : spots) {
    ExpectNear(At(s.at), s.colour, 10, "at " + std::to_string(s.at.x) + ", " + std::to_string(s.at.y));
  }
}

TEST_F(GlTexture, LightMapDarkensThePlaneWhereItIsDark) {
  // Two texels: dark on the left (u < 0.5), full on the right.
  auto map_pixels =
      std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{40, 40, 40, 255, 255, 255, 255, 255});
  auto map = std::make_shared<Texture>("lightmap", 2, 1, map_pixels);
  RenderContext::Current().lightmaps().lightmaps = {LightmapData{map, nullptr, nullptr}};
  cam_->transform().SetPosition({0, 12, 0});
  cam_->transform().SetEulerAngles({90, 0, 0});  // straight down onto the plane
  MeshRenderer* plane =
      Make(PrimitiveType::Plane, {0, 0, 0}, {1, 1, 1}, std::make_shared<Material>("Unlit/Color"));
  plane->SetLightmapIndex(0);
  engine_->Step();
  // Plane uv runs with x: u = 0 at x = -5.
  const Pixel dark = At({-2.5F, 0, 0});
  const Pixel lit = At({2.5F, 0, 0});
  ExpectNear(dark, {40, 40, 40}, 6, "dark half");
  ExpectNear(lit, kWhite, 6, "lit half");

  plane->SetLightmapIndex(-1);
  engine_->Step();
  ExpectNear(At({-2.5F, 0, 0}), kWhite, 6, "without its light map");
}

// One level of a device texture as GL holds it (bottom row first), with its size.
struct Level {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
Level ReadLevel(unsigned texture, int level) {
  Level out;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &out.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &out.height);
  out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4U);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!out.rgba.empty()) { glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data()); }
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

// Each level halves the one above (sides floored, never below 1) down to 1 x 1, every texel the
// rounded average of the 2 x 2 block above it, alpha included; the top level is the image itself.
TEST_F(GlTexture, ImagesCarryABoxAveragedMipChainDownToOneTexel) {
  struct ChainCase {
    const char* name;
    int width, height;
    std::vector<std::pair<int, int>> sizes;  // level 1 and below
  };
  const ChainCase cases[] = {
      {"square", 4, 4, {{2, 2}, {1, 1}}},
      {"odd sides", 5, 3, {{2, 1}, {1, 1}}},
      {"one texel wide", 1, 8, {{1, 4}, {1, 2}, {1, 1}}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Texel (x, y from the top): red 60 x + 10 y, alpha 255 on even columns and 1 on odd ones.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        pixels.insert(pixels.end(), {static_cast<uint8_t>(60 * x + 10 * y), 0, 200,
                                     static_cast<uint8_t>(x % 2 == 0 ? 255 : 1)});
      }
    }
    const TextureId id = device_->CreateTexture(c.width, c.height, pixels);
    ASSERT_FALSE(id.IsNull());
    const unsigned gl = device_->GlTexture(id);
    Level above = ReadLevel(gl, 0);
    ASSERT_EQ(above.width, c.width);
    // Bottom row first in GL: the image's last row comes first.
    EXPECT_EQ(above.rgba[0], 10 * (c.height - 1)) << "level 0 is the image, flipped";
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      const int level = static_cast<int>(i) + 1;
      const Level l = ReadLevel(gl, level);
      ASSERT_EQ(l.width, c.sizes[i].first) << "level " << level;
      ASSERT_EQ(l.height, c.sizes[i].second) << "level " << level;
      for (int y = 0; y < l.height; ++y) {
        for (int x = 0; x < l.width; ++x) {
          for (int ch = 0; ch < 4; ++ch) {
            const auto at = [&](int ax, int ay) {
              return static_cast<int>(above.rgba[(static_cast<size_t>(std::min(ay, above.height - 1)) *
                                                      static_cast<size_t>(above.width) +
                                                  static_cast<size_t>(std::min(ax, above.width - 1))) *
                                                     4U +
                                                 static_cast<size_t>(ch)]);
            };
            const int want = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                              at(2 * x + 1, 2 * y + 1) + 2) /
                             4;
            const int got =
                l.rgba[(static_cast<size_t>(y) * static_cast<size_t>(l.width) + static_cast<size_t>(x)) * 4U +
                       static_cast<size_t>(ch)];
            EXPECT_NEAR(got, want, 1)
                << "level " << level << " texel " << x << ", " << y << " channel " << ch;
          }
        }
      }
      above = l;
    }
    EXPECT_EQ(ReadLevel(gl, static_cast<int>(c.sizes.size()) + 1).width, 0) << "nothing below 1 x 1";
    device_->DestroyTexture(id);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Black and white one-texel stripes seen from far away: the scene samples the mip chain and
// shows their average, where the full-size image alone would alias to black or white.
TEST_F(GlTexture, FarAwayStripesBlendToGrey) {
  constexpr int kSide = 64;
  auto pixels = std::make_shared<std::vector<uint8_t>>();
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const uint8_t v = x % 2 == 0 ? 255 : 0;
      pixels->insert(pixels->end(), {v, v, v, 255});
    }
  }
  auto mat = std::make_shared<Material>("Unlit/Texture");
  mat->SetMainTexture(std::make_shared<Texture>("stripes", kSide, kSide, pixels));
  Make(PrimitiveType::Quad, {0, 0, 40}, {2, 2, 1}, mat);  // a few pixels across for 64 stripes
  engine_->Step();
  ExpectNear(At({0, 0, 40}), {128, 128, 128}, 24, "the middle of the far quad");
}

}  // namespace
}  // namespace eng::test
