// The image decoder on any bytes, under the web pictures' pixel budget: AssetErrors, never
// crashes, never more pixel memory than the budget.
#include <exception>
#include <span>

#include "engine/assets/image_decoder.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  try {
    (void)eng::DecodeImage(std::span<const uint8_t>(data, size), "Images/fuzz.png", eng::kMaxWebImagePixels);
  } catch (const std::exception&) {}
  return 0;
}
