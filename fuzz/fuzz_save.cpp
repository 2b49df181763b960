// The player save and the settings file on any bytes: SaveFormatErrors, never crashes.
#include <exception>
#include <span>

#include "client/player/player_prefs_utils.h"
#include "client/player/proxy_player.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const std::span<const uint8_t> bytes(data, size);
  try {
    (void)game::ProxyPlayer::DecodeSave(bytes, "LocalPlayerSave.bin");
  } catch (const std::exception&) {}
  try {
    game::PlayerPrefsUtils::DecodeInto(bytes, "PlayerPrefs.bin");
  } catch (const std::exception&) {}
  return 0;
}
