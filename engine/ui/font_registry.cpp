// The name -> font source table, with the default font registered from the start.
#include "engine/ui/font_registry.h"

#include <map>

namespace eng::ui {

namespace {

// Keeps one process-wide table from font names to sources, seeded with the default name on first
// use. Registering and unregistering edit the table and raise a revision counter; Resolve reads it
// and falls back to the default entry.
std::map<std::string, FontSource>& Table() {
  static std::map<std::string, FontSource> table{
      {FontRegistry::kDefaultFontName, FontSource{FontRegistry::kDefaultFontFile, 0, nullptr}}};
  return table;
}

}  // namespace

namespace {
uint64_t& Revision() {
  static uint64_t revision = 0;
  return revision;
}
}  // namespace

void FontRegistry::RegisterFile(const std::string& name, const std::string& file, int face) {
  // Raised even when the new entry equals the old one, so a higher revision means the table may
  // have changed, not that it did.
  ++Revision();
  Table()[name] = FontSource{file, face < 0 ? 0 : face, nullptr};
}

void FontRegistry::RegisterMemory(const std::string& name, std::shared_ptr<const std::vector<uint8_t>> bytes,
                                  const std::string& label, int face) {
  ++Revision();
  Table()[name] = FontSource{label, face < 0 ? 0 : face, std::move(bytes)};
}

void FontRegistry::Unregister(const std::string& name) {
  ++Revision();
  if (name == kDefaultFontName) {
    Table()[name] = FontSource{kDefaultFontFile, 0, nullptr};  // the default name always resolves
    return;
  }
  Table().erase(name);
}

uint64_t FontRegistry::revision() { return Revision(); }

FontSource FontRegistry::Resolve(const std::string& name) {
  auto& table = Table();
  if (auto it = table.find(name); it != table.end()) { return it->second; }
  // This lookup finds an existing entry and inserts nothing, because Unregister puts the default
  // name back instead of erasing it.
  return table[kDefaultFontName];
}

bool FontRegistry::IsRegistered(const std::string& name) { return Table().count(name) != 0; }

}  // namespace eng::ui
