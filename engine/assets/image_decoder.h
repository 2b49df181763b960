// Image decoding into RGBA8 pixels (PNG, JPEG, the first frame of a GIF). Safe on any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace eng {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // RGBA8, top row first
};

// Images wider or taller than this are refused before any pixel memory is taken.
inline constexpr int kMaxImageSide = 16384;

// Throws AssetError "<source>: ..." when the data is not an image this decoder reads.
DecodedImage DecodeImage(std::span<const uint8_t> data, std::string_view source);

}  // namespace eng
