// Image decoding over stb_image (the library carries the implementation), for PNG, JPEG and GIF
// only.
#include "engine/assets/image_decoder.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <string>

#include "engine/assets/asset_error.h"

namespace eng {

namespace {

// The formats content and web pictures come in, by their first bytes. The library reads more
// (BMP, TGA, PSD, HDR, PIC, PNM), but only bytes nobody meant as a picture reach those readers,
// and one of them (16-bit PNM) reads past the end of a short file: they are refused here.
bool IsReadFormat(std::span<const uint8_t> data) {
  const auto starts = [&data](std::initializer_list<uint8_t> magic) {
    return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
  };
  return starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}) || starts({0xFF, 0xD8, 0xFF}) ||
         starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'});
}

}  // namespace

DecodedImage DecodeImage(std::span<const uint8_t> data, std::string_view source, int64_t max_pixels) {
  const auto fail = [&](const std::string& why) { return AssetError(std::string(source) + ": " + why); };
  if (data.empty()) { throw fail("image file is empty"); }
  if (data.size() > static_cast<size_t>(INT_MAX)) { throw fail("image file is too large"); }
  if (!IsReadFormat(data)) { throw fail("not a readable image (not a PNG, JPEG or GIF file)"); }
  const int size = static_cast<int>(data.size());
  int w = 0;
  int h = 0;
  int channels = 0;
  if (stbi_info_from_memory(data.data(), size, &w, &h, &channels) == 0) {
    throw fail(std::string("not a readable image (") + stbi_failure_reason() + ")");
  }
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
    throw fail("image size " + std::to_string(w) + "x" + std::to_string(h) + " is outside 1.." +
               std::to_string(kMaxImageSide) + " per side");
  }
  // A small file may declare a huge picture: the budget is checked on the header's size, before
  // the decoder takes any pixel memory.
  if (static_cast<int64_t>(w) * h > max_pixels) {
    throw fail("image size " + std::to_string(w) + "x" + std::to_string(h) + " is over the budget of " +
               std::to_string(max_pixels) + " pixels");
  }
  // The decoder's buffer becomes the image's: one allocation of the pixel size per decode, no copy.
  stbi_uc* pixels = stbi_load_from_memory(data.data(), size, &w, &h, &channels, 4);
  if (pixels == nullptr) {
    throw fail(std::string("image could not be decoded (") + stbi_failure_reason() + ")");
  }
  DecodedImage out;
  out.pixels =
      PixelBuffer::Adopt(pixels, static_cast<size_t>(w) * static_cast<size_t>(h) * 4, stbi_image_free);
  out.width = w;
  out.height = h;
  return out;
}

}  // namespace eng
