// Internal to engine/ui: reads a package description into a UIPackage (atlases, fonts, items)
// and checks it whole, so the registry only ever sees a complete, consistent package.
#pragma once

#include <string_view>

#include "engine/ui/ui_package.h"

namespace eng::ui {

struct PackageParser {
  // Fills pkg from text; throws std::runtime_error naming the field's path on the first bad one.
  static void Parse(UIPackage& pkg, std::string_view text);
  struct Impl;
};

}  // namespace eng::ui
