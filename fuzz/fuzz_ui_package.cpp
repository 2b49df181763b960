// UI package descriptions on any text: refused with an error or added, then every item built
// and the package removed again.
#include "engine/ui/package_item.h"
#include "engine/ui/ui_package.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  eng::ui::UIPackage* pkg = eng::ui::UIPackage::AddPackage(fuzz::Text(data, size), {}, "Wdg/Fuzz_wdg.bytes");
  if (pkg != nullptr) {
    for (const auto& item : pkg->items()) { (void)pkg->CreateObject(item->name); }
  }
  eng::ui::UIPackage::RemoveAllPackages();
  return 0;
}
