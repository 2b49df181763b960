// Byte-order reversal of 16-, 32- and 64-bit integers: the frame header is big-endian and the
// host is not.
#pragma once

#include <bit>
#include <cstdint>

namespace game {

struct ConvertEndian {
  static int16_t Convert(int16_t v) { return static_cast<int16_t>(Convert(static_cast<uint16_t>(v))); }
  static uint16_t Convert(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
  static int32_t Convert(int32_t v) { return static_cast<int32_t>(Convert(static_cast<uint32_t>(v))); }
  static uint32_t Convert(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
  }
  static int64_t Convert(int64_t v) { return static_cast<int64_t>(Convert(static_cast<uint64_t>(v))); }
  static uint64_t Convert(uint64_t v) {
    return (uint64_t{Convert(static_cast<uint32_t>(v))} << 32) | Convert(static_cast<uint32_t>(v >> 32));
  }
};

}  // namespace game
