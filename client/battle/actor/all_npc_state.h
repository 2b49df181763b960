// The states an actor controller can be in. Values are stable: the scripted side and the
// settings tables use them. Player states 1-7, enemy states 8-14; the bullet values and
// PlayerMove have no state object.
#pragma once

#include <cstdint>
#include <string_view>

namespace game {

enum class AllNpcState : int32_t {
  None = 0,
  PlayerDownIdle = 1,
  PlayerDown = 2,
  PlayerUp = 3,
  PlayerAttack = 4,
  PlayerDeath = 5,
  PlayerMove = 6,
  PlayerChangeBullet = 7,
  EnemyNone = 8,
  EnemyIdle = 9,
  EnemyMove = 10,
  EnemyAttack = 11,
  EnemyDown = 12,
  EnemyDeath = 13,
  EnemyChangeBullet = 14,
  BulletIdle = 15,
  BulletMove = 16,
  BulletDeath = 17,
};

// "PlayerDownIdle", ...; "AllNpcState(?)" outside the list (log texts).
std::string_view AllNpcStateName(AllNpcState state);

}  // namespace game
