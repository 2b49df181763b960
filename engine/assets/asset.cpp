// Asset kinds and the small helpers of the asset types.
#include "engine/assets/asset.h"

#include <algorithm>
#include <cctype>

namespace eng {

std::string_view KindName(AssetKind kind) {
  switch (kind) {
    case AssetKind::Bytes:
      return "bytes";
    case AssetKind::Text:
      return "text";
    case AssetKind::Texture:
      return "texture";
    case AssetKind::Prefab:
      return "prefab";
  }
  return "unknown";
}

AssetKind KindFromExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory name, so "v1.2/data" has no extension and
  // counts as bytes.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return AssetKind::Bytes;
  }
  std::string ext(path.substr(dot + 1));
  // Lower-cased so that "PNG" matches "png". The unsigned char parameter matters because tolower
  // is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "gif") { return AssetKind::Texture; }
  if (ext == "prefab") { return AssetKind::Prefab; }
  return AssetKind::Bytes;
}

uint32_t TextureAsset::PixelRGBA(int x, int y) const {
  // Rows are stored one after another, 4 bytes a pixel: with width 4, pixel (1, 2) starts at (2 *
  // 4 + 1) * 4 = 36.
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  // Red goes into the top byte and alpha into the lowest, so 255, 128, 0, 255 gives 0xFF8000FF on
  // any byte order.
  return (static_cast<uint32_t>(pixels_.at(at)) << 24) | (static_cast<uint32_t>(pixels_.at(at + 1)) << 16) |
         (static_cast<uint32_t>(pixels_.at(at + 2)) << 8) | static_cast<uint32_t>(pixels_.at(at + 3));
}

}  // namespace eng
