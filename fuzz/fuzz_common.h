// Shared by the fuzz targets: the input as text, and a log kept quiet so the fuzzer's own
// output stays readable (every reader logs what it refuses).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/log/log.h"

namespace fuzz {

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline void QuietLog() {
  static const bool once = [] {
    eng::log::SetConsoleEnabled(false);
    eng::log::SetLevel(eng::log::Level::Off);
    return true;
  }();
  (void)once;
}

}  // namespace fuzz
