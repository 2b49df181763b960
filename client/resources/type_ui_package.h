// Names of the UI packages the client loads at start-up.
#pragma once

#include <string_view>

namespace game {

struct TypeUiPackage {
  static constexpr std::string_view Loading = "Loading";
  static constexpr std::string_view Common = "Common";
};

}  // namespace game
