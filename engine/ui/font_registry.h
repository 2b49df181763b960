// Fonts by name: a name maps to a font file (and face index) or to font bytes a package
// brought. The default font name "FZLTYJT_C" maps to the system's CJK-capable TrueType font.
// Faces are opened lazily by the text measurer; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng::ui {

struct FontSource {
  std::string file;  // path, or a label when bytes are given
  int face = 0;
  std::shared_ptr<const std::vector<uint8_t>> bytes;  // in-memory font, when not from a path
};

class FontRegistry {
 public:
  static constexpr const char* kDefaultFontName = "FZLTYJT_C";
  static constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

  // A later registration of the same name replaces the earlier one.
  static void RegisterFile(const std::string& name, const std::string& file, int face = 0);
  static void RegisterMemory(const std::string& name, std::shared_ptr<const std::vector<uint8_t>> bytes,
                             const std::string& label, int face = 0);
  static void Unregister(const std::string& name);
  // The source of a name; unknown names resolve to the default font's source.
  static FontSource Resolve(const std::string& name);
  static bool IsRegistered(const std::string& name);
  // Counts the changes of the table, so a cache of resolved names knows when to look again.
  static uint64_t revision();
};

}  // namespace eng::ui
