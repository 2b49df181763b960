// The raised view: from the aiming camera (the stage's near camera position) every enemy's
// spawn point of every stage is on screen, clear of the HUD, and not hidden behind the raised
// player turned toward it, so a press on an enemy where it appears hits it. One table over the
// stages of the three stage scenes.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app_settings/stage_settings.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/player/self_player_vo.h"
#include "client/battle/scene/camera_move_type.h"
#include "client/core/const.h"
#include "client/settings/app_settings_helper.h"
#include "engine/core/tags_layers.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "flow_test_support.h"

namespace {

// Distance along a unit ray to the first of the model's drawn boxes it passes through (each
// mesh's own bounds, turned and scaled as the mesh is drawn); a negative value when none.
float FirstDrawnHit(const eng::GameObject& model, const eng::Ray& ray) {
  float best = -1.0F;
  for (const eng::MeshRenderer* r : model.GetComponentsInChildren<eng::MeshRenderer>()) {
    if (r->gameObject()->name() == "blobShadow" || !r->mesh()) { continue; }
    const glm::mat4 to_local = r->transform().worldToLocalMatrix();
    const glm::vec3 o = glm::vec3(to_local * glm::vec4(ray.origin, 1.0F));
    const glm::vec3 d = glm::vec3(to_local * glm::vec4(ray.direction, 0.0F));
    const eng::Bounds& b = r->mesh()->bounds();
    float t0 = 0.0F;
    float t1 = 1e9F;
    bool hit = true;
    for (int axis = 0; axis < 3 && hit; ++axis) {
      const float lo = b.min()[axis];
      const float hi = b.max()[axis];
      if (std::abs(d[axis]) < 1e-9F) {
        hit = o[axis] >= lo && o[axis] <= hi;
        continue;
      }
      float a = (lo - o[axis]) / d[axis];
      float c = (hi - o[axis]) / d[axis];
      if (a > c) { std::swap(a, c); }
      t0 = std::max(t0, a);
      t1 = std::min(t1, c);
      hit = t0 <= t1;
    }
    if (hit && (best < 0.0F || t0 < best)) { best = t0; }
  }
  return best;
}

class AimViewTest : public flow_test::FlowTest {};

TEST_F(AimViewTest, EveryEnemySpawnPointIsHittableFromTheRaisedView) {
  constexpr float kBodyHeight = 1.0F;  // the middle of an enemy's collider, above its feet
  for (const int stage_id : AppSettings::StageSettings::GetIds()) {
    const AppSettings::StageSetting& stage = *AppSettings::StageSettings::Get(stage_id);
    SCOPED_TRACE("stage " + std::to_string(stage_id) + " (" + stage.scene_prefab + ")");
    LoadStage(stage_id);
    View().Show();
    ASSERT_TRUE(RunUntil([] { return game::SelfBattlePlayerManager::Inst()->stateMac != nullptr; }, 120));
    Step(60 * 3);  // past the entry clip and its start step
    auto* player = game::SelfBattlePlayerManager::Inst()->curSelfPlayerVo.get();
    eng::Camera* cam = eng::Camera::main();
    ASSERT_NE(cam, nullptr);
    // Raised, as a finger held on the screen raises the player; the finger then visits every
    // spawn point in turn and the player turns toward it.
    const glm::vec2 open(static_cast<float>(engine().screen().width) * 0.3F,
                         static_cast<float>(engine().screen().height) * 0.55F);
    TouchDown(open.x, open.y);
    ASSERT_TRUE(RunUntil(
        [] {
          return game::SelfBattlePlayerManager::Inst()->stateMac->curState == game::AllNpcState::PlayerAttack;
        },
        120));
    Step(20);  // the camera's move to the aiming view takes 0.2 s
    const eng::Transform* parent = game::ScenesManager::Inst()->GetGo3DParent(game::Go3DType::Enemies);
    const float w = static_cast<float>(cam->pixelWidth());
    const float h = static_cast<float>(cam->pixelHeight());
    for (size_t i = 0; i < stage.enemy_posArr.size(); ++i) {
      const glm::vec3 local = game::AppSettingsHelper::GetStartPosByConfigSettingString(
          stage.enemy_posArr[i], game::Const::enemy_pos_y);
      const glm::vec3 target = parent->TransformPoint(local) + glm::vec3(0.0F, kBodyHeight, 0.0F);
      const glm::vec3 screen = cam->WorldToScreenPoint(target);
      std::ostringstream where;
      where << "enemy " << i + 1 << " at " << stage.enemy_posArr[i] << " (screen " << screen.x << ", "
            << screen.y << ")";
      const bool on_screen =
          screen.z > 0.0F && screen.x > 0.0F && screen.x < w && screen.y > 0.0F && screen.y < h;
      EXPECT_TRUE(on_screen) << where.str() << " is off screen";
      if (!on_screen) { continue; }
      EXPECT_FALSE(game::MsgCenter::G<bool>(game::TypeMsgIds::GET_IGNORE_UI_GAMEOBJECT,
                                            game::MsgArgs{glm::vec2(screen.x, screen.y)}))
          << where.str() << " lies under the HUD";
      player->FullBullet();
      TouchDown(screen.x, screen.y);
      Step(4);
      const eng::Ray ray = cam->ScreenPointToRay(glm::vec3(screen.x, screen.y, 0.0F));
      const float reach = glm::distance(ray.origin, target);
      const float cover = FirstDrawnHit(*player->GetSelfGo(), ray);
      EXPECT_FALSE(cover >= 0.0F && cover < reach) << where.str() << " is hidden behind the raised player";
    }
    TouchUp();
    Step(2);
    View().Hide();
    game::SelfBattlePlayerManager::Inst()->Reset();
  }
}

}  // namespace
