// The player's animation trigger names (fired on its animation controller) and the clip names
// whose lengths time its states. Down times itself by the rise clip: there is no own down clip.
#pragma once

#include <string_view>

namespace game {

struct PlayerAnimState {
  static constexpr std::string_view DownIdle = "downIdle";
  static constexpr std::string_view Move = "move";
  static constexpr std::string_view Attack = "attack";
  static constexpr std::string_view Death = "death";
  static constexpr std::string_view Down = "down";
  static constexpr std::string_view Up = "up";
  static constexpr std::string_view ChangeBullet = "changeBullet";
};

struct PlayerAnimName {
  static constexpr std::string_view DownIdle = "downIdle2";
  static constexpr std::string_view Move = "move";
  static constexpr std::string_view Attack = "attack";
  static constexpr std::string_view Death = "death";
  static constexpr std::string_view Down = "up2";
  static constexpr std::string_view Up = "up2";
  static constexpr std::string_view ChangeBullet = "changeBullet2";
};

}  // namespace game
