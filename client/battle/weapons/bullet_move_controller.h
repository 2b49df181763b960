// The component on each bullet model: aims the bullet at launch (walls first, then the
// player, whose damage is applied then), then moves it every physics step until its x passes
// the struck point (or the camera), and hands it back to the bullet manager.
#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace game {

class BulletVo;

class BulletMoveController : public eng::Component {
 public:
  // Chooses the target when targetPos is (0, 0, 0), runs the two launch tests and starts the
  // flight; returns the flight direction.
  glm::vec3 StartMove(std::shared_ptr<BulletVo> bulletVo, const glm::vec3& targetPos);
  void FixedUpdate() override;
  // Ends the flight and hands the object to BulletGenerateManager::Recovery.
  void Dispose();
  // Ends the flight without handing the object back (its manager returns it itself).
  void Stop();

  glm::vec3 moveDir{0.0F};
  bool isUpdate = false;
  std::shared_ptr<BulletVo> bulletVo;
  float spd = 0.0F;
  float max_x = 0.0F;
};

}  // namespace game
