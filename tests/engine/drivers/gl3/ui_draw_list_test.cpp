// The UI walk and the texture uploader without a GPU: hidden subtrees and nested clips, atlas
// textures uploaded once and freed with the toolkit's texture, and image bytes that do not
// decode reported once by file name and left out of the frame; text shadows and outlines.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/servers/render_device.h"
#include "engine/ui/ui_draw_list.h"
#include "engine/ui/ui_graph.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_text_field.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

// Counts what the uploader asks of a device.
class CountingDevice : public RenderDevice {
 public:
  MeshId CreateMesh(const MeshUpload&) override { return {}; }
  void DestroyMesh(MeshId) override {}
  TextureId CreateTexture(int, int, std::span<const uint8_t>) override {
    ++created;
    return {++next};
  }
  void DestroyTexture(TextureId) override { ++destroyed; }
  void Draw(const FrameDrawList&) override {}
  int created = 0;
  int destroyed = 0;
  uint32_t next = 0;
};

// A valid 1 x 1 PNG (white, opaque).
const std::vector<uint8_t> kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                   0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                   0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
                                   0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xFF, 0xFF, 0xFF,
                                   0x7F, 0x00, 0x09, 0xFB, 0x03, 0xFD, 0x05, 0x43, 0x45, 0xCA, 0x00, 0x00,
                                   0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

class UiDrawListTest : public ::testing::Test, public EngineFixture {
 protected:
  std::shared_ptr<ui::UIImage> AddImage(ui::UIComponent& parent, const std::string& file,
                                        std::vector<uint8_t> bytes) {
    auto tex = std::make_shared<ui::Texture>();
    tex->file = file;
    tex->bytes = std::move(bytes);
    auto image = std::make_shared<ui::UIImage>();
    image->SetSprite({"a0", tex, {}, false, {}});
    image->SetSize(10, 10);
    parent.AddChild(image);
    return image;
  }
  UiDrawList Build() { return ui::BuildUiDrawList(*root_, 640, 1136, uploader_.AsResolver()); }

  std::shared_ptr<ui::UIRoot> root_ = std::make_shared<ui::UIRoot>();
  CountingDevice device_;
  ui::UiTextureUploader uploader_{device_};
};

TEST_F(UiDrawListTest, HiddenSubtreesAreLeftOutAndNestedClipsIntersect) {
  auto outer = std::make_shared<ui::UIComponent>();
  outer->SetXY(10, 10);
  outer->SetSize(100, 100);
  outer->SetClipping(true);
  root_->AddChild(outer);
  auto inner = std::make_shared<ui::UIComponent>();
  inner->SetXY(50, 60);
  inner->SetSize(100, 100);
  inner->SetClipping(true);
  outer->AddChild(inner);
  auto shown = std::make_shared<ui::UIGraph>();
  shown->DrawRect(20, 20, 0, ui::Color::Black(), ui::Color::White());
  inner->AddChild(shown);
  auto hidden = std::make_shared<ui::UIComponent>();
  hidden->SetVisible(false);
  root_->AddChild(hidden);
  auto under_hidden = std::make_shared<ui::UIGraph>();
  under_hidden->DrawRect(20, 20, 0, ui::Color::Black(), ui::Color::White());
  hidden->AddChild(under_hidden);

  const UiDrawList list = Build();
  ASSERT_EQ(list.items.size(), 1U);
  const UiDrawItem& item = list.items[0];
  EXPECT_EQ(item.quad.corners[0], glm::vec2(60, 70));
  EXPECT_EQ(item.quad.corners[2], glm::vec2(80, 90));
  ASSERT_GE(item.clip, 0);
  // The inner pane (60..160, 70..170) cut by the outer one (10..110, 10..110).
  EXPECT_EQ(list.clips[static_cast<size_t>(item.clip)], glm::vec4(60, 70, 50, 40));
}

TEST_F(UiDrawListTest, TexturesUploadOnceAndGoWithTheToolkitsCopy) {
  auto image = AddImage(*root_, "Common_atlas0.png", kPng);
  Build();
  const UiDrawList list = Build();
  EXPECT_EQ(device_.created, 1);
  ASSERT_EQ(list.items.size(), 1U);
  EXPECT_NE(list.items[0].quad.texture, 0U);
  image->RemoveFromParent();
  image.reset();  // the last holder of the atlas texture
  uploader_.ReleaseUnused();
  EXPECT_EQ(device_.destroyed, 1);
  EXPECT_EQ(uploader_.liveCount(), 0U);
}

TEST_F(UiDrawListTest, UndecodableImageIsReportedOnceByFileAndNotDrawn) {
  AddImage(*root_, "Broken_atlas0.png", {'n', 'o', 't', ' ', 'p', 'n', 'g'});
  AddImage(*root_, "Empty_atlas0.png", {});
  EXPECT_TRUE(Build().items.empty());
  EXPECT_TRUE(Build().items.empty());
  EXPECT_EQ(LogCount("Broken_atlas0.png"), 1);
  EXPECT_EQ(LogCount("Empty_atlas0.png"), 1);
  EXPECT_EQ(device_.created, 0);
}

}  // namespace
}  // namespace eng::test

namespace eng::test {
namespace {

// Shadow first, then the eight outline copies round the text, then the text on top, all of
// the one line and alpha; a field without either draws one run.
TEST_F(UiDrawListTest, TextShadowAndOutlineDrawUnderTheText) {
  auto plain = std::make_shared<ui::UITextField>();
  plain->SetText("12");
  root_->AddChild(plain);
  ASSERT_EQ(Build().items.size(), 1U);

  plain->SetColor(ui::Color::White());
  plain->SetShadow({1, 2}, ui::Color::Black());
  plain->SetStroke(2, ui::Color{0.1F, 0.1F, 0.1F, 1.0F});
  plain->SetAlpha(0.5F);
  const UiDrawList list = Build();
  ASSERT_EQ(list.items.size(), 10U);
  const glm::vec2 at = list.items.back().text.origin;
  EXPECT_EQ(list.items[0].text.origin, at + glm::vec2(1, 2)) << "the shadow, offset";
  EXPECT_EQ(list.items[0].text.color, glm::vec4(0, 0, 0, 0.5F));
  for (size_t i = 1; i < 9; ++i) {
    EXPECT_NEAR(glm::length(list.items[i].text.origin - at), 2.0F, 1e-3F) << "outline copy " << i;
    EXPECT_FLOAT_EQ(list.items[i].text.color.r, 0.1F);
  }
  EXPECT_EQ(list.items.back().text.color, glm::vec4(1, 1, 1, 0.5F));
  for (const UiDrawItem& item : list.items) { EXPECT_EQ(item.text.text, "12"); }
}

}  // namespace
}  // namespace eng::test

namespace eng::test {
namespace {

// A 30 x 30 sprite at (60, 0) of a 120 x 30 atlas with a 10-pixel frame: corners keep their
// size, the middle stretches; a dest narrower than both corners shrinks them and drops the
// middle column.
TEST_F(UiDrawListTest, NineSliceKeepsCornersAndStretchesTheMiddle) {
  auto tex = std::make_shared<ui::Texture>();
  tex->file = "frame.png";
  tex->width = 120;
  tex->height = 30;
  tex->bytes = kPng;
  auto image = std::make_shared<ui::UIImage>();
  image->SetSprite({"a0", tex, {60, 0, 30, 30}, false, Rect{10, 10, 10, 10}});
  image->SetSize(100, 50);
  root_->AddChild(image);
  // The uploader learns the size from the decoded 1 x 1 image; the uv maths only needs the
  // ratios, so compare in texels of the atlas size the quads were computed with.
  UiDrawList list = Build();
  ASSERT_EQ(list.items.size(), 9U);
  const UiQuad& top_left = list.items[0].quad;
  const UiQuad& middle = list.items[4].quad;
  const UiQuad& bottom_right = list.items[8].quad;
  EXPECT_EQ(top_left.corners[2] - top_left.corners[0], glm::vec2(10, 10)) << "a corner keeps its size";
  EXPECT_EQ(middle.corners[0], glm::vec2(10, 10));
  EXPECT_EQ(middle.corners[2], glm::vec2(90, 40)) << "the middle takes the rest";
  EXPECT_EQ(bottom_right.corners[2], glm::vec2(100, 50));
  const glm::vec2 texel_mid_min = middle.uv_min / top_left.uv_min.x * 60.0F;
  EXPECT_NEAR(texel_mid_min.x, 70.0F, 1e-3F) << "the middle samples the sprite's middle";

  image->SetSize(10, 50);
  list = Build();
  ASSERT_EQ(list.items.size(), 6U) << "no middle column";
  EXPECT_EQ(list.items[0].quad.corners[2].x, 5.0F) << "corners shrink evenly";
}

}  // namespace
}  // namespace eng::test
