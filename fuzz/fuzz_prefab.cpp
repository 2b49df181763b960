// Prefab templates and their materials section on any text: AssetErrors, never crashes.
#include <exception>

#include "engine/assets/asset_error.h"
#include "engine/assets/prefab.h"
#include "engine/assets/property_reader.h"
#include "engine/render/render_components.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const std::string_view text = fuzz::Text(data, size);
  try {
    const eng::PrefabTemplate prefab = eng::PrefabTemplate::Parse(text, "Fuzz/fuzz.prefab");
    (void)prefab.ImageUses();
  } catch (const std::exception&) {}
  // The same text as a material file (*.mat), its keys read as the render module reads them.
  try {
    const eng::PropertyReader props = eng::PropertyReader::Parse(text, "Shaders/Fuzz.mat");
    (void)eng::MaterialFromProperties(props, "fuzz");
  } catch (const std::exception&) {}
  return 0;
}
