// The physics layer names the battle's ray casts and the scene and model templates share.
#pragma once

#include <string_view>

namespace game {

struct LayerClass {
  static constexpr std::string_view walls = "Walls";
  static constexpr std::string_view wallOrGround = "WallOrGround";
  static constexpr std::string_view Default = "Default";
  static constexpr std::string_view player = "Player";
  static constexpr std::string_view explosive = "Explosive";
  static constexpr std::string_view enemy = "Enemy";
  // Drawn only by the 2D effect camera (tagged "OnlyEffectCamera"): effects shown at a screen
  // point, over the scene, such as a miss.
  static constexpr std::string_view effect = "Effect";
};

}  // namespace game
