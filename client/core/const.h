// Global values of the battle code and the game's pause flag. IsPause holds while any pause
// reason holds: the application being paused (focus lost) and a menu's pause are separate,
// so resuming the application does not end a menu's pause.
#pragma once

#include <string_view>

#include <glm/vec3.hpp>

namespace game {

enum class PauseReason { Application = 0, Menu = 1 };

struct Const {
  // Frame-driven battle code skips frames while this is true.
  static bool IsPause();
  static void SetPauseReason(PauseReason reason, bool on);
  static bool HasPauseReason(PauseReason reason);
  // Drops every reason (a fresh client in tests).
  static void ClearPauseReasons();

  static constexpr float Player_Collider_Radius = 0.5f;
  static constexpr glm::vec3 ENEMY_COLLIDER_VECTOR_UP{0.0f, 0.0f, -1.0f};
  static constexpr glm::vec3 ENEMY_COLLIDER_VECTOR_DOWN{0.0f, 0.0f, 1.0f};
  static constexpr glm::vec3 ENEMY_COLLIDER_VECTOR_LEFT{1.0f, 0.0f, 0.0f};
  static constexpr glm::vec3 ENEMY_COLLIDER_VECTOR_RIGHT{-1.0f, 0.0f, 0.0f};
  static constexpr float ENEMY_COLLIDER_CD = 0.3f;
  static constexpr glm::vec3 LimitAIMovePos_Left_Bottom{-1000.5f, 0.0f, -0.5f};
  static constexpr glm::vec3 LimitAIMovePos_Right_Top{-989.5f, 0.0f, 20.5f};
  static constexpr float enemy_pos_y = -0.04f;
  static constexpr float player_pos_y = -0.04f;
  // Child object that enemies aim at on the player.
  static constexpr std::string_view PlayerBeHitPosPath = "enemyAtkPos";
  // The player's effect child object.
  static constexpr std::string_view Player_Effect_Path = "effect";
};

}  // namespace game
