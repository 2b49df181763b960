// Every hit of the battle is a ray cast of 100 units against a named layer: the player's shot
// through the touched screen point (enemy, else explosive, else a miss effect), and an enemy
// bullet's two launch tests (walls, then the player). Holds no state.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/core/singleton.h"

namespace eng {
class GameObject;
}

namespace game {

class BulletVo;

class HitManager : public Singleton<HitManager> {
 public:
  static constexpr float kRayLength = 100.0F;
  static constexpr float kMissEffectSeconds = 1.0F;
  // Metres in front of the effect camera's near plane where a miss is shown.
  static constexpr float kMissEffectDepth = 1.0F;

  ~HitManager() override;
  void OnCreate() override;

  // The player's shot at a screen point (pixels, origin bottom-left); always ends by sending
  // UI_NEW_PLAYER_SHOOT_UI with the point.
  void HitScenePoint(const glm::vec2& screenPoint);
  // The world position of a randomly chosen child of the wall collider struck (restarted as
  // an impact effect), or (0, 0, 0) for no wall. A wall without children gives the hit point.
  glm::vec3 BulletHitWall(const glm::vec3& start, const glm::vec3& dir);
  // On a hit of the player's collider the player takes the bullet's damage at once; answers
  // the struck collider's object position, or (0, 0, 0).
  glm::vec3 BulletHitPlayer(BulletVo* bulletVo, const glm::vec3& start, const glm::vec3& dir);
  // TRIGGER_ENTER_COLLIDER: reads the two objects' active states, nothing else.
  void OnHitTriggleEnter(eng::GameObject* obj1, eng::GameObject* obj2);
};

}  // namespace game
