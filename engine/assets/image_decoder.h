// Image decoding into RGBA8 pixels (PNG, JPEG, the first frame of a GIF). Safe on any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/assets/pixel_buffer.h"

namespace eng {

struct DecodedImage {
  int width = 0;
  int height = 0;
  PixelBuffer pixels;  // RGBA8, top row first: the decoder's own buffer, handed over
};

// Images wider or taller than this are refused before any pixel memory is taken.
inline constexpr int kMaxImageSide = 16384;
// Pixel budgets, checked against the size in the image's header before decoding: shipped and
// downloaded content (scene textures, atlases, light maps) up to 4096 x 4096 (64 MiB decoded),
// pictures from the web up to 2048 x 2048 (16 MiB). The shipped content stays far below.
inline constexpr int64_t kMaxImagePixels = int64_t{4096} * 4096;
inline constexpr int64_t kMaxWebImagePixels = int64_t{2048} * 2048;

// Throws AssetError "<source>: ..." when the data is not an image this decoder reads or its
// header declares more than max_pixels pixels.
DecodedImage DecodeImage(std::span<const uint8_t> data, std::string_view source,
                         int64_t max_pixels = kMaxImagePixels);

}  // namespace eng
