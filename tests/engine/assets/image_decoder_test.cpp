// Image decoding: PNG and JPEG made here with the image writer, a hand-built two-frame GIF
// (the first frame is the one read), and files that must fail with their name in the error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/asset_error.h"
#include "engine/assets/image_decoder.h"

namespace eng::test {
namespace {

void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// 3 x 2 RGBA, every pixel different, alpha included.
const std::vector<uint8_t> kPixels = {
    255, 0,  0,  255, 0,  255, 0,  255, 0,  0,  255, 255,  // top row
    10,  20, 30, 128, 40, 50,  60, 0,   70, 80, 90,  255,  // bottom row
};

std::vector<uint8_t> MakePng() {
  std::vector<uint8_t> out;
  stbi_write_png_to_func(Append, &out, 3, 2, 4, kPixels.data(), 3 * 4);
  return out;
}

std::vector<uint8_t> MakeJpeg(uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 16 * 16; ++i) { rgb.insert(rgb.end(), {r, g, b}); }
  std::vector<uint8_t> out;
  stbi_write_jpg_to_func(Append, &out, 16, 16, 3, rgb.data(), 95);
  return out;
}

// 1 x 1 GIF with two frames: palette index 1 (red), then index 2 (green).
std::vector<uint8_t> MakeTwoFrameGif() {
  std::vector<uint8_t> g = {
      'G', 'I', 'F', '8', '9', 'a', 1, 0,   1, 0, 0x81, 0,  0,
      0,   0,   0,   255, 0,   0,   0, 255, 0, 0, 0,    255};  // screen, 4-colour palette
  g.reserve(64);  // no reallocation in the inserts below (g++ 12 -O3 misreads that path)
  const auto frame = [&](uint8_t lzw_first_byte) {
    g.insert(g.end(), {0x21, 0xF9, 4, 0, 10, 0, 0, 0});    // 1/10 s delay
    g.insert(g.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});  // 1 x 1 at the origin
    g.insert(g.end(), {2, 2, lzw_first_byte, 0x01, 0});    // clear, index, end
  };
  frame(0x4C);  // codes 4, 1, 5 in 3 bits each
  frame(0x54);  // codes 4, 2, 5
  g.push_back(0x3B);
  return g;
}

TEST(ImageDecoderTest, DecodesPngExactlyAndTopRowFirst) {
  const DecodedImage img = DecodeImage(MakePng(), "Images/test.png");
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.pixels, kPixels);
}

TEST(ImageDecoderTest, DecodesJpegToOpaqueRgba) {
  const DecodedImage img = DecodeImage(MakeJpeg(200, 40, 90), "Images/test.jpg");
  ASSERT_EQ(img.width, 16);
  ASSERT_EQ(img.height, 16);
  ASSERT_EQ(img.pixels.size(), 16U * 16U * 4U);
  for (size_t i = 0; i < img.pixels.size(); i += 4) {
    EXPECT_NEAR(img.pixels[i], 200, 4);
    EXPECT_NEAR(img.pixels[i + 1], 40, 4);
    EXPECT_NEAR(img.pixels[i + 2], 90, 4);
    EXPECT_EQ(img.pixels[i + 3], 255);
  }
}

TEST(ImageDecoderTest, ReadsTheFirstFrameOfAGif) {
  const DecodedImage img = DecodeImage(MakeTwoFrameGif(), "Images/anim.gif");
  ASSERT_EQ(img.width, 1);
  ASSERT_EQ(img.height, 1);
  EXPECT_EQ(img.pixels, (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST(ImageDecoderTest, BadImagesFailWithTheirNameAndNeverCrash) {
  std::vector<uint8_t> png = MakePng();
  std::vector<uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  std::vector<uint8_t> huge = png;
  huge[16] = 0x00;  // IHDR width = 0x00020000 (131072)
  huge[17] = 0x02;
  huge[18] = 0x00;
  huge[19] = 0x00;
  // A small file that declares 16384 x 16384 (1 GiB decoded) or 3000 x 2000: refused on the
  // header, before any pixel memory is taken; the web's budget is the tighter one.
  const auto declaring = [&png](uint32_t w, uint32_t h) {
    std::vector<uint8_t> out = png;
    for (int i = 0; i < 4; ++i) {
      out[16 + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
      out[20 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
    }
    return out;
  };
  std::vector<uint8_t> gif = MakeTwoFrameGif();
  std::vector<uint8_t> gif_cut(gif.begin(), gif.begin() + 30);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    const char* reason;
    int64_t budget = kMaxImagePixels;
  };
  const Case cases[] = {
      {"empty", {}, "image file is empty"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a readable image"},
      // A 16-bit PNM header over 13 bytes: the library's reader went past the end of the file.
      // Formats other than PNG, JPEG and GIF are refused on their first bytes.
      {"short 16-bit pnm",
       {'P', '5', '5', '5', ' ', '5', '5', '5', ' ', '5', '5', '2', '5'},
       "not a PNG, JPEG or GIF file"},
      {"bmp", {'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0}, "not a PNG, JPEG or GIF file"},
      {"truncated png", truncated, "could not be decoded"},
      {"oversized png", huge, "is outside 1..16384 per side"},
      {"truncated gif", gif_cut, "Images/bad"},
      {"over the budget", declaring(16384, 16384),
       "image size 16384x16384 is over the budget of 16777216 pixels"},
      {"over the web budget", declaring(3000, 2000), "is over the budget of 4194304 pixels",
       kMaxWebImagePixels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT([&] { DecodeImage(c.data, "Images/bad.png", c.budget); },
                ::testing::ThrowsMessage<AssetError>(::testing::AllOf(
                    ::testing::StartsWith("Images/bad.png: "), ::testing::HasSubstr(c.reason))));
  }
}

// The decoder's buffer is handed over, not copied: whatever holds a copy of the image keeps the
// same bytes alive, and the decoder's free runs once, after the last holder.
int g_frees = 0;
void CountingFree(void* p) {
  ++g_frees;
  std::free(p);
}

TEST(PixelBufferTest, AnAdoptedBufferIsSharedAndFreedOnceByItsOwnFunction) {
  g_frees = 0;
  auto* raw = static_cast<uint8_t*>(std::malloc(8));
  ASSERT_NE(raw, nullptr);
  for (uint8_t i = 0; i < 8; ++i) { raw[i] = i; }
  {
    PixelBuffer first = PixelBuffer::Adopt(raw, 8, CountingFree);
    PixelBuffer copy = first;
    first = PixelBuffer();
    EXPECT_EQ(g_frees, 0);
    EXPECT_EQ(copy.data(), raw);
    EXPECT_EQ(copy, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_THROW((void)copy.at(8), std::out_of_range);
  }
  EXPECT_EQ(g_frees, 1);
  const PixelBuffer none = PixelBuffer::Adopt(nullptr, 16, CountingFree);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(g_frees, 1);
  // Pixels made in code keep their vector's storage.
  std::vector<uint8_t> made(4, 9);
  const uint8_t* storage = made.data();
  const PixelBuffer from_vector(std::move(made));
  EXPECT_EQ(from_vector.data(), storage);
}

}  // namespace
}  // namespace eng::test
