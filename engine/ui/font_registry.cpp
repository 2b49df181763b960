// The name -> font source table, with the default font registered from the start.
#include "engine/ui/font_registry.h"

#include <map>

namespace eng::ui {

namespace {

std::map<std::string, FontSource>& Table() {
  static std::map<std::string, FontSource> table{
      {FontRegistry::kDefaultFontName, FontSource{FontRegistry::kDefaultFontFile, 0, nullptr}}};
  return table;
}

}  // namespace

void FontRegistry::RegisterFile(const std::string& name, const std::string& file, int face) {
  Table()[name] = FontSource{file, face < 0 ? 0 : face, nullptr};
}

void FontRegistry::RegisterMemory(const std::string& name, std::shared_ptr<const std::vector<uint8_t>> bytes,
                                  const std::string& label, int face) {
  Table()[name] = FontSource{label, face < 0 ? 0 : face, std::move(bytes)};
}

void FontRegistry::Unregister(const std::string& name) {
  if (name == kDefaultFontName) {
    Table()[name] = FontSource{kDefaultFontFile, 0, nullptr};  // the default name always resolves
    return;
  }
  Table().erase(name);
}

FontSource FontRegistry::Resolve(const std::string& name) {
  auto& table = Table();
  if (auto it = table.find(name); it != table.end()) return it->second;
  return table[kDefaultFontName];
}

bool FontRegistry::IsRegistered(const std::string& name) { return Table().count(name) != 0; }

}  // namespace eng::ui
