// The pause reasons behind Const::IsPause (main thread only).
#include "client/core/const.h"

#include <cstdint>

namespace game {

namespace {
// One bit per reason, not a count: setting a reason twice is undone by one clear. Application and
// Menu together give 3; clearing Application leaves 2, so IsPause still holds.
uint32_t g_pause_reasons = 0;
uint32_t Bit(PauseReason reason) { return 1u << static_cast<uint32_t>(reason); }
}  // namespace

bool Const::IsPause() { return g_pause_reasons != 0; }

void Const::SetPauseReason(PauseReason reason, bool on) {
  if (on) {
    g_pause_reasons |= Bit(reason);
  } else {
    g_pause_reasons &= ~Bit(reason);
  }
}

bool Const::HasPauseReason(PauseReason reason) { return (g_pause_reasons & Bit(reason)) != 0; }

void Const::ClearPauseReasons() { g_pause_reasons = 0; }

}  // namespace game
