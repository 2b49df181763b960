// Animation clips, clip lists and animator controllers on any text: errors, never crashes.
#include <exception>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const std::string_view text = fuzz::Text(data, size);
  try {
    (void)eng::AnimationClip::Parse(text, "Anims/fuzz.anim");
  } catch (const std::exception&) {}
  try {
    (void)eng::AnimationClip::ParseList(text, "Anims/fuzz.anim");
  } catch (const std::exception&) {}
  try {
    (void)eng::AnimatorController::Parse(text, "Anims/fuzz.controller");
  } catch (const std::exception&) {}
  return 0;
}
