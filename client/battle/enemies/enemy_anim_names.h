// The animation triggers the enemy states fire and the clip whose length times a reload.
#pragma once

#include <string_view>

namespace game {

struct EnemyAnimState {
  static constexpr std::string_view Idle = "idle";
  static constexpr std::string_view Move = "move";
  static constexpr std::string_view Attack = "attack";
  static constexpr std::string_view Death = "death";
  static constexpr std::string_view Down = "down";
  static constexpr std::string_view Up = "up";  // not fired by any state
  static constexpr std::string_view ChangeBullet = "changeBullet";
};

struct EnemyAnimName {
  static constexpr std::string_view ChangeBullet = "standChangeBullet2";
};

}  // namespace game
