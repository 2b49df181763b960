// The UI drawn by the GL device over a frame, read back: an atlas sprite and a text run at
// their UI positions under the root's content scale, alpha through the tree (the modal
// blocker's dimming graph), and clipping of children outside their pane.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/hudtext/hud_text_draw.h"
#include "engine/hudtext/hud_text_root.h"
#include "engine/ui/ui_draw_list.h"
#include "engine/ui/ui_graph.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_text_field.h"
#include "tests/engine/drivers/gl3/gl_fixture.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/png_bytes.h"

namespace eng::test {
namespace {

using ui::Color;

// A w x h PNG from a pixel function.
template <class F>
std::vector<uint8_t> MakePng(int w, int h, F rgb) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::array<uint8_t, 3> c = rgb(x, y);
      rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
    }
  }
  return EncodePng(w, h, rgba);
}

// An 8 x 4 PNG: the left half green, the right half magenta.
std::vector<uint8_t> TwoColourPng() {
  return MakePng(8, 4, [](int x, int) {
    return x >= 4 ? std::array<uint8_t, 3>{255, 0, 255} : std::array<uint8_t, 3>{0, 255, 0};
  });
}

class GlUi : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) { return; }
    root_ = std::make_shared<ui::UIRoot>();
    root_->ApplyScreenSize(kScreenW, kScreenH);
    root_->SetContentScaleFactor(640, 1136);  // 0.5
    uploader_ = std::make_unique<ui::UiTextureUploader>(*device_);
  }
  void TearDown() override {
    root_.reset();
    uploader_.reset();  // frees its device textures before the device goes
    GlTest::TearDown();
  }

  std::shared_ptr<ui::UIGraph> AddGraph(ui::UIComponent& parent, float x, float y, float w, float h,
                                        Color fill) {
    auto g = std::make_shared<ui::UIGraph>();
    g->SetXY(x, y);
    g->DrawRect(w, h, 0, Color::Black(), fill);
    parent.AddChild(g);
    return g;
  }
  // A cleared black screen with the UI drawn over it.
  void DrawFrame() {
    FrameDrawList frame;
    frame.screen_width = kScreenW;
    frame.screen_height = kScreenH;
    CameraPass pass;
    pass.viewport = {0, 0, kScreenW, kScreenH};
    frame.passes.push_back(pass);
    device_->Draw(frame);
    device_->DrawUi(ui::BuildUiDrawList(*root_, kScreenW, kScreenH, uploader_->AsResolver()));
  }
  // A design-unit point of the root as a screen pixel (origin bottom-left).
  static Pixel AtDesign(float x, float y) {
    return ReadPixel(static_cast<int>(x * 0.5F), kScreenH - 1 - static_cast<int>(y * 0.5F));
  }

  std::shared_ptr<ui::UIRoot> root_;
  std::unique_ptr<ui::UiTextureUploader> uploader_;
};

TEST_F(GlUi, AtlasSpriteLandsAtItsDesignRectangle) {
  auto atlas = std::make_shared<ui::Texture>();
  atlas->file = "Common_atlas0.png";
  atlas->bytes = TwoColourPng();
  auto image = std::make_shared<ui::UIImage>();
  image->SetSprite({"a0", atlas, {4, 0, 4, 4}, false, {}});  // the magenta half
  image->SetXY(100, 200);
  image->SetSize(80, 60);
  root_->AddChild(image);
  DrawFrame();

  const Pixel inside = AtDesign(140, 230);
  EXPECT_EQ(inside.r, 255) << inside;
  EXPECT_EQ(inside.g, 0) << "the sprite's half of the atlas, not the other: " << inside;
  EXPECT_EQ(inside.b, 255) << inside;
  // The first column is a twentieth of a texel from the green half: filtering stays inside.
  EXPECT_EQ(AtDesign(100.5F, 230).g, 0) << "no green seam at the edge: " << AtDesign(100.5F, 230);
  for (const auto& [x, y] :
       {std::pair{90.0F, 230.0F}, {190.0F, 230.0F}, {140.0F, 190.0F}, {140.0F, 270.0F}}) {
    EXPECT_EQ(AtDesign(x, y).Brightness(), 0) << "outside at " << x << ", " << y;
  }
}

// Stored a quarter turn clockwise: the atlas region's top (red) is the sprite's left, its
// bottom (blue) the sprite's right, and the region's 4 x 8 draws as an 8 x 4 sprite.
TEST_F(GlUi, RotatedSpriteDrawsTurnedBack) {
  auto atlas = std::make_shared<ui::Texture>();
  atlas->file = "Common_atlas0.png";
  atlas->bytes = MakePng(4, 8, [](int, int y) {
    return y < 4 ? std::array<uint8_t, 3>{255, 0, 0} : std::array<uint8_t, 3>{0, 0, 255};
  });
  const ui::Sprite sprite{"a0", atlas, {0, 0, 4, 8}, true, {}};
  EXPECT_EQ(sprite.drawnWidth(), 8.0F);
  EXPECT_EQ(sprite.drawnHeight(), 4.0F);
  auto image = std::make_shared<ui::UIImage>();
  image->SetSprite(sprite);
  image->SetXY(100, 200);
  image->SetSize(160, 80);
  root_->AddChild(image);
  DrawFrame();

  const Pixel left = AtDesign(120, 240);
  const Pixel right = AtDesign(240, 240);
  EXPECT_GT(left.r, 200) << left;
  EXPECT_LT(left.b, 50) << left;
  EXPECT_GT(right.b, 200) << right;
  EXPECT_LT(right.r, 50) << right;
}

TEST_F(GlUi, TextRunDrawsItsGlyphsInsideTheField) {
  auto text = std::make_shared<ui::UITextField>();
  text->SetFontSize(80);
  text->SetColor(Color::White());
  text->SetText("田E");  // a CJK glyph and a Latin one from the default font
  text->SetXY(200, 500);
  root_->AddChild(text);
  ASSERT_GT(text->width(), 60.0F);
  DrawFrame();

  // Stage pixels of the field's box; ink inside, none around it.
  const int x0 = 100;
  const int y0 = kScreenH - 250 - static_cast<int>(text->height() * 0.5F);
  const int w = static_cast<int>(text->width() * 0.5F);
  const int h = static_cast<int>(text->height() * 0.5F);
  const std::vector<uint8_t> box = context()->ReadPixels({x0, y0, w, h});
  int ink = 0;
  for (size_t i = 0; i < box.size(); i += 4) { ink += box[i] > 128 ? 1 : 0; }
  EXPECT_GT(ink, w * h / 10) << "too little ink in the text's box";
  const std::vector<uint8_t> left = context()->ReadPixels({x0 - 30, y0, 25, h});
  for (size_t i = 0; i < left.size(); i += 4) { ASSERT_EQ(left[i], 0) << "ink left of the field"; }
}

struct DimCase {
  const char* name;
  float parent_alpha;
  float own_alpha;
  float fill_alpha;
};

TEST_F(GlUi, DimmingGraphHalvesTheBrightnessUnderIt) {
  const DimCase cases[] = {
      {"object alpha", 1.0F, 0.5F, 1.0F},
      {"fill colour alpha", 1.0F, 1.0F, 0.5F},
      {"inherited from the parent", 0.5F, 1.0F, 1.0F},
  };
  for (const DimCase& c : cases) {
    SCOPED_TRACE(c.name);
    root_->RemoveChildren(true);
    AddGraph(*root_, 0, 0, 640, 1136, Color::White());
    auto layer = std::make_shared<ui::UIComponent>();
    layer->SetSize(640, 1136);
    layer->SetAlpha(c.parent_alpha);
    root_->AddChild(layer);
    auto blocker = AddGraph(*layer, 0, 0, 640, 568, {0, 0, 0, c.fill_alpha});  // the top half
    blocker->SetAlpha(c.own_alpha);
    DrawFrame();
    const Pixel dimmed = AtDesign(320, 200);
    EXPECT_NEAR(dimmed.r, 128, 2) << dimmed;
    const Pixel clear = AtDesign(320, 900);
    EXPECT_EQ(clear.r, 255) << clear;
  }
}

struct ClipCase {
  const char* name;
  bool clipping;
  bool scroll;
  float child_x;
  bool visible;
};

TEST_F(GlUi, ClippingHidesChildrenOutsideTheirPane) {
  const ClipCase cases[] = {
      {"clipping pane, child outside", true, false, 250, false},
      {"scroll pane, child outside", false, true, 250, false},
      {"clipping pane, child inside", true, false, 50, true},
      {"no clipping, child outside", false, false, 250, true},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    root_->RemoveChildren(true);
    auto pane = std::make_shared<ui::UIComponent>();
    pane->SetXY(40, 40);
    pane->SetSize(200, 200);
    pane->SetClipping(c.clipping);
    if (c.scroll) { pane->EnableScrolling(ui::ScrollType::Vertical); }
    root_->AddChild(pane);
    AddGraph(*pane, c.child_x, 50, 100, 100, {1, 0, 0, 1});
    DrawFrame();
    const Pixel p = AtDesign(40 + c.child_x + 80, 140);  // inside the child, right of its middle
    EXPECT_EQ(p.r, c.visible ? 255 : 0) << p;
  }
}

// A damage number projected to a screen point is centred on it at its size times the UI scale.
TEST_F(GlUi, FloatingTextIsCentredOnItsScreenPoint) {
  EngineFixture engine;
  auto* hud = engine.world().Create("[HudText]")->AddComponent<hudtext::HudTextRoot>();
  hud->SetProjector([](const glm::vec3&) { return std::optional<glm::vec3>(glm::vec3(160, 300, 5)); });
  hudtext::HudTextSettings damage;
  damage.text = "88";
  damage.size = 60;  // design pixels: 30 on this screen
  damage.speed = 0;
  hud->ShowAt({0, 0, 0}, damage);
  hud->Tick(0.0F);
  UiDrawList list;
  list.screen_width = kScreenW;
  list.screen_height = kScreenH;
  hudtext::AppendHudTexts(*hud, kScreenH, 0.5F, list);
  ASSERT_EQ(list.items.size(), 2U) << "the text over its drop shadow";
  EXPECT_EQ(list.items[0].text.color.r, 0.0F) << "the shadow is drawn first";
  EXPECT_GT(list.items[0].text.origin.y, list.items[1].text.origin.y) << "and lies below";
  FrameDrawList frame;
  frame.screen_width = kScreenW;
  frame.screen_height = kScreenH;
  CameraPass pass;
  pass.viewport = {0, 0, kScreenW, kScreenH};
  frame.passes.push_back(pass);
  device_->Draw(frame);
  device_->DrawUi(list);

  // Ink on both sides of the point and within the text's size of it, nothing beyond.
  const auto ink = [](int x, int y, int w, int h) {
    int n = 0;
    const std::vector<uint8_t> px = context()->ReadPixels({x, y, w, h});
    for (size_t i = 0; i < px.size(); i += 4) { n += px[i] > 128 ? 1 : 0; }
    return n;
  };
  EXPECT_GT(ink(145, 285, 15, 30), 20) << "left half";
  EXPECT_GT(ink(160, 285, 15, 30), 20) << "right half";
  EXPECT_EQ(ink(100, 250, 30, 100), 0) << "left of the text";
  EXPECT_EQ(ink(190, 250, 30, 100), 0) << "right of the text";
}

}  // namespace
}  // namespace eng::test
