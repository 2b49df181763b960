// A bullet's launch decision and flight.
#include "client/battle/weapons/bullet_move_controller.h"

#include <glm/geometric.hpp>

#include "client/battle/hits/hit_manager.h"
#include "client/battle/hits/tag_class.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/weapons/bullet_generate_manager.h"
#include "client/battle/weapons/bullet_vo.h"
#include "client/core/const.h"
#include "client/diagnostics/log_w.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"

namespace game {

namespace {

// Settles a bullet's whole flight at launch, then just plays it out. StartMove picks a target,
// asks HitManager for a wall and, failing that, for the player, and stores the result as a unit
// direction and a limit in x. FixedUpdate advances along that direction until the limit is passed,
// then Dispose clears the state and returns the object through the bullet manager. The isUpdate
// flag links these steps: the manager reads it after StartMove to learn whether the launch held.
glm::vec3 Normalised(const glm::vec3& v) {
  const float len = glm::length(v);
  return len > 0.0F ? v / len : glm::vec3(0.0F);
}

}  // namespace

glm::vec3 BulletMoveController::StartMove(std::shared_ptr<BulletVo> vo, const glm::vec3& targetPos) {
  bulletVo = std::move(vo);
  const AppSettings::BulletSetting* row = bulletVo ? bulletVo->GetSetting() : nullptr;
  spd = row != nullptr ? row->move_spd : 0.0F;
  glm::vec3 target = targetPos;
  const glm::vec3 pos = transform().position();
  // Zero means "no target given", so the world origin itself cannot be passed as a target.
  if (target == glm::vec3(0.0F)) {
    eng::GameObject* player = eng::GameObject::FindWithTag(TagClass::player);
    if (player == nullptr) {
      // Nothing to aim at (the player's model has not arrived or is gone): no launch.
      LogW::Warning("bullet {0}: no object tagged \"{1}\", not launched", bulletVo ? bulletVo->uniqueId : -1,
                    TagClass::player);
      Dispose();
      return glm::vec3(0.0F);
    }
    // Without a player manager, or when IdHideen() is true, the shot goes to the player object's
    // own position with no scatter.
    if (!SelfBattlePlayerManager::HasInstance() || SelfBattlePlayerManager::Inst()->IdHideen()) {
      target = player->transform().position();
    } else {
      eng::Transform* aim = player->transform().Find(Const::PlayerBeHitPosPath);
      const glm::vec3 p = (aim != nullptr ? *aim : player->transform()).position();
      const float a = row != nullptr ? row->atk_area : 0.0F;
      eng::Random& random = eng::Engine::Get().random();
      // Scatter is in x and y while z stays exact: with p.x = 10 and atk_area = 0.5, x falls
      // between 9.5 and 10.5.
      target = glm::vec3(random.Range(p.x - a, p.x + a), random.Range(p.y - a, p.y + a), p.z);
    }
  }
  moveDir = Normalised(target - pos);
  // Set before the hit tests, so that a Stop reached from inside them would still leave it false
  // for the manager's check.
  isUpdate = true;
  eng::Camera* camera = eng::Camera::main();
  max_x = camera != nullptr ? camera->transform().position().x : pos.x;
  HitManager* hits = HitManager::Inst();
  const glm::vec3 wall = hits->BulletHitWall(pos, moveDir);
  // A zero result means no wall. A wall ends the search, so a player behind it is not tested or
  // damaged.
  if (wall != glm::vec3(0.0F)) {
    max_x = wall.x;
    moveDir = Normalised(wall - pos);
  } else {
    const glm::vec3 struck = hits->BulletHitPlayer(bulletVo.get(), pos, moveDir);
    if (struck != glm::vec3(0.0F)) { max_x = struck.x; }
  }
  return moveDir;
}

void BulletMoveController::FixedUpdate() {
  if (!isUpdate) { return; }
  eng::Transform& t = transform();
  // moveDir has length 1 or 0, so spd is units per second: 10 with a 0.02 s step moves 0.2.
  const glm::vec3 next = t.position() + moveDir * spd * eng::Engine::Get().time().fixedDeltaTime;
  t.SetPosition(next);
  // Compares x alone and after the move: with max_x = 5, a step from 4.9 to 5.1 ends the flight.
  if (next.x > max_x) { Dispose(); }
}

void BulletMoveController::Stop() {
  bulletVo.reset();
  moveDir = glm::vec3(0.0F);
  isUpdate = false;
  spd = 0.0F;
  max_x = 0.0F;
}

void BulletMoveController::Dispose() {
  // Drops the mover's share of the record first; voDict still holds it until Recovery erases it.
  Stop();
  eng::GameObject* go = gameObject();
  go->SetActive(false);
  if (BulletGenerateManager::HasInstance()) { BulletGenerateManager::Inst()->Recovery(go); }
}

}  // namespace game
