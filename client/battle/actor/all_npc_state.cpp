// Names of the actor states, for log texts.
#include "client/battle/actor/all_npc_state.h"

namespace game {

// Maps each state value to its enumerator's spelling through a switch. The returned view points at
// a string literal, so it needs no owner and stays valid for the whole run.
// NpcController::SwitchState puts it in the warning for a state without an object.
std::string_view AllNpcStateName(AllNpcState state) {
  switch (state) {
    case AllNpcState::None:
      return "None";
    case AllNpcState::PlayerDownIdle:
      return "PlayerDownIdle";
    case AllNpcState::PlayerDown:
      return "PlayerDown";
    case AllNpcState::PlayerUp:
      return "PlayerUp";
    case AllNpcState::PlayerAttack:
      return "PlayerAttack";
    case AllNpcState::PlayerDeath:
      return "PlayerDeath";
    case AllNpcState::PlayerMove:
      return "PlayerMove";
    case AllNpcState::PlayerChangeBullet:
      return "PlayerChangeBullet";
    case AllNpcState::EnemyNone:
      return "EnemyNone";
    case AllNpcState::EnemyIdle:
      return "EnemyIdle";
    case AllNpcState::EnemyMove:
      return "EnemyMove";
    case AllNpcState::EnemyAttack:
      return "EnemyAttack";
    case AllNpcState::EnemyDown:
      return "EnemyDown";
    case AllNpcState::EnemyDeath:
      return "EnemyDeath";
    case AllNpcState::EnemyChangeBullet:
      return "EnemyChangeBullet";
    case AllNpcState::BulletIdle:
      return "BulletIdle";
    case AllNpcState::BulletMove:
      return "BulletMove";
    case AllNpcState::BulletDeath:
      return "BulletDeath";
  }
  // The switch has no default, so a value cast from outside the list, such as 18, ends here.
  return "AllNpcState(?)";
}

}  // namespace game
