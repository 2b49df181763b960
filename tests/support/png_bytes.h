// PNG files made in memory for tests that load, upload or draw images.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <stb_image_write.h>

namespace eng::test {

// rgba: width * height * 4 bytes, rows from the top.
inline std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint8_t> rgba) {
  std::vector<uint8_t> png;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(ctx);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &png, width, height, 4, rgba.data(), width * 4);
  return png;
}

}  // namespace eng::test
