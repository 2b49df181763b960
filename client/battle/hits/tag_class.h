// The object tags the battle code looks for in the scene and model templates.
#pragma once

#include <string_view>

namespace game {

struct TagClass {
  static constexpr std::string_view player = "Player";
  static constexpr std::string_view walls = "Walls";
  static constexpr std::string_view enemy = "Enemy";
  static constexpr std::string_view camera_2d_effect = "OnlyEffectCamera";
  static constexpr std::string_view touchLimitUp = "TouchLimitUp";
  static constexpr std::string_view touchLimitRight = "TouchLimitRight";
  static constexpr std::string_view car = "Car";
};

}  // namespace game
