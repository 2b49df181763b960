// The battle's ray tests: the player's shot, and an enemy bullet's wall and player tests.
#include "client/battle/hits/hit_manager.h"

#include <algorithm>

#include "app_settings/global_settings.h"
#include "client/battle/effects/effect_manager.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/hits/explosive_manager.h"
#include "client/battle/hits/layer_class.h"
#include "client/battle/hits/tag_class.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/weapons/bullet_vo.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/tags_layers.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/ray.h"

namespace game {

namespace {

std::optional<eng::RaycastHit> Cast(const glm::vec3& origin, const glm::vec3& dir, std::string_view layer) {
  return eng::Physics::Raycast(origin, dir, HitManager::kRayLength, eng::Layers::GetMask({layer}));
}

// The active, enabled camera tagged for 2D effects, if any.
eng::Camera* EffectCamera() {
  for (eng::GameObject* go : eng::GameObject::FindGameObjectsWithTag(TagClass::camera_2d_effect)) {
    if (!go->activeInHierarchy()) { continue; }
    if (auto* cam = go->GetComponent<eng::Camera>(); cam != nullptr && cam->enabled()) { return cam; }
  }
  return nullptr;
}

}  // namespace

HitManager::~HitManager() {
  if (MsgCenter::HasInstance()) { MsgCenter::R(TypeMsgIds::TRIGGER_ENTER_COLLIDER, this); }
}

void HitManager::OnCreate() {
  Singleton<HitManager>::OnCreate();
  MsgCenter::A(TypeMsgIds::TRIGGER_ENTER_COLLIDER, this, this, &HitManager::OnHitTriggleEnter,
               "OnHitTriggleEnter");
}

void HitManager::HitScenePoint(const glm::vec2& screenPoint) {
  eng::Camera* cam = eng::Camera::main();
  bool handled = false;
  if (cam != nullptr) {
    const eng::Ray ray = cam->ScreenPointToRay(glm::vec3(screenPoint, 0.0F));
    if (const auto hit = Cast(ray.origin, ray.direction, LayerClass::enemy)) {
      handled = true;
      if (EnemyVo* vo = EnemyGenerateManager::Inst()->GetEnemyVoBySceneObject(hit->gameObject)) {
        vo->BeHit(hit->point);
      }
    } else if (const auto ehit = Cast(ray.origin, ray.direction, LayerClass::explosive)) {
      handled = true;
      ExplosiveManager* explosives = ExplosiveManager::Inst();
      if (ExplosiveVo* vo = explosives->GetVoBySceneObject(ehit->gameObject)) { explosives->Explode(vo); }
    }
  }
  if (!handled) {
    // A miss shows its dust where the finger is, through the effect camera; a scene without
    // one uses the main camera, so the miss still shows at the touched point.
    eng::Camera* effect_cam = EffectCamera();
    if (effect_cam == nullptr) { effect_cam = cam; }
    if (effect_cam != nullptr) {
      // In front of the camera's near plane, so it is drawn: the effect camera is orthographic
      // and draws the effect layer only, so the depth changes nothing on screen.
      const float depth =
          std::min(effect_cam->nearClipPlane() + kMissEffectDepth, effect_cam->farClipPlane() * 0.5F);
      const glm::vec3 world = effect_cam->ScreenToWorldPoint(glm::vec3(screenPoint.x, screenPoint.y, depth));
      EffectManager::Inst()->PlayEffect(AppSettings::GlobalSetting::play_hit_empty_effect_prefab_(),
                                        kMissEffectSeconds, world);
    }
  }
  MsgCenter::N(TypeMsgIds::UI_NEW_PLAYER_SHOOT_UI, MsgArgs(screenPoint));
}

glm::vec3 HitManager::BulletHitWall(const glm::vec3& start, const glm::vec3& dir) {
  const auto hit = Cast(start, dir, LayerClass::walls);
  if (!hit || hit->gameObject == nullptr) { return glm::vec3(0.0F); }
  eng::Transform& wall = hit->gameObject->transform();
  const int count = wall.childCount();
  // A wall without impact children has no effect to restart; its hit point still stops the
  // bullet there, so the player behind it stays safe.
  if (count <= 0) { return hit->point; }
  eng::Transform* child = wall.GetChild(eng::Engine::Get().random().Range(0, count));
  if (child == nullptr) { return hit->point; }
  child->gameObject()->SetActive(false);
  child->gameObject()->SetActive(true);
  return child->position();
}

glm::vec3 HitManager::BulletHitPlayer(BulletVo* bulletVo, const glm::vec3& start, const glm::vec3& dir) {
  const auto hit = Cast(start, dir, LayerClass::player);
  if (!hit || hit->gameObject == nullptr) { return glm::vec3(0.0F); }
  SelfBattlePlayerManager::Inst()->PlayerBeHit(bulletVo);
  return hit->gameObject->transform().position();
}

void HitManager::OnHitTriggleEnter(eng::GameObject* obj1, eng::GameObject* obj2) {
  // Only the active states are read; nothing in the battle reacts to triggers yet.
  [[maybe_unused]] const bool a = obj1 != nullptr && obj1->activeInHierarchy();
  [[maybe_unused]] const bool b = obj2 != nullptr && obj2->activeInHierarchy();
}

}  // namespace game
