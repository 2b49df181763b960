// Shared pieces of the enemy and hit tests: the shipped stage scene and content on a headless
// client, tables replaced by small texts where a case needs its own numbers, the player made
// for the battle, enemies and explosives spawned at scene-local points, and the battle's
// messages recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "app_settings/bullet_settings.h"
#include "app_settings/enemy_settings.h"
#include "app_settings/explosive_settings.h"
#include "app_settings/stage_settings.h"
#include "app_settings/weapon_settings.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/hits/explosive_manager.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/player/proxy_player.h"
#include "client/player/vo_level.h"
#include "client/player/vo_player.h"
#include "client/settings/app_settings_helper.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "tests/support/world_test_support.h"

namespace enemies_test {

constexpr glm::vec3 kScene{-1000.0F, 0.0F, 0.0F};  // scene-local points to world
constexpr glm::vec3 kGoldEnd{-1000.0F, 3.0F, 10.0F};

// Column headers of the tables a case replaces.
constexpr std::string_view kEnemyHead =
    "id\tenemy_prefab\tenemy_scale\thp\tweapon_id\tweapon_hang_point\tbeHitEffectPrefab\taction_arr\tis_"
    "action_loop\t"
    "atk_time\tdown_time\tidle_time\tmove_time\tmove_endPosArr\tkill_gold\n"
    "int\tstring\tfloat\tint\tint\tstring\tstring\tint[]\tint\tfloat[]\tfloat[]\tfloat[]\tfloat[]\tstring[]"
    "\tint\n";
constexpr std::string_view kWeaponHead =
    "id\tprefab\tbullet_id\tattackCd\tbullet_cnt\tbullet_hang_point\tweapon_scale\tweapon_rotate\tcrit_prob\n"
    "int\tstring\tint\tfloat\tint\tstring\tfloat\tstring\tfloat\n";
constexpr std::string_view kBulletHead =
    "id\tprefab_name\tdamage\tremark\tbullet_scale\tmove_spd\tatk_area\n"
    "int\tstring\tint\t-\tfloat\tfloat\tfloat\n";
constexpr std::string_view kExplosiveHead =
    "id\ttype\texplosive_prefabs\texplosive_posArr\texplosive_scale\texplosive_rotate\texplosive_range\t"
    "effect_prefab\teffect_hide_time\tbomb_before_anim\tbomb_after_anim\n"
    "int\tint\tstring\tstring\tfloat\tstring\tfloat\tstring\tfloat\tstring\tstring\n";
constexpr std::string_view kStageHead =
    "id\tscene_prefab\tenemy_ids\tenemy_posArr\tplayer_pos\tenemy_endPosArr\ttarget_enemy_num\tcamera_far_"
    "pos\t"
    "camera_near_pos\texplosive_ids\n"
    "int\tstring\tint[]\tstring[]\tstring\tstring[]\tint\tfloat[]\tfloat[]\tint[]\n";

// One enemy row: a grunt with the pistol (weapon 2) and the given script.
inline std::string EnemyRow(int id, int hp, std::string_view actions, int loop, std::string_view atk,
                            std::string_view down, std::string_view idle, std::string_view move = "",
                            std::string_view move_end = "", int gold = 10) {
  std::string row = std::to_string(id) + "\tenemy_grunt\t1\t" + std::to_string(hp) +
                    "\t2\tbody/rig/arm_r/weapon_point\tbeHit\t";
  row += std::string(actions) + "\t" + std::to_string(loop) + "\t" + std::string(atk) + "\t" +
         std::string(down) + "\t" + std::string(idle) + "\t" + std::string(move) + "\t" +
         std::string(move_end) + "\t" + std::to_string(gold) + "\n";
  return row;
}

template <class Table>
void LoadTable(std::string_view head, const std::string& rows) {
  Table::Shared().ReloadAllWithString(std::string(head) + rows);
}

class BattleTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    game::ProxyPlayer::Inst()->VOPlayer()->levelInfo.SetValue(std::make_shared<game::VOLevel>(1));
    bool loaded = false;
    game::ScenesManager::Inst()->LoadScene([&] { loaded = true; });
    ASSERT_TRUE(RunUntil([&] { return loaded; }, 20));
    using game::CallbackId;
    using game::MsgCenter;
    using game::TypeMsgIds;
    MsgCenter::A(TypeMsgIds::BATTLE_ENEMY_BE_KILL, this, CallbackId::Token(this, 1),
                 [this](int n) { kills.push_back(n); });
    MsgCenter::A(TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, this, CallbackId::Token(this, 2),
                 [this](int gold) { golds.push_back(gold); });
    MsgCenter::A(TypeMsgIds::UI_REFRESH_ENEMY_DEATH, this, CallbackId::Token(this, 3),
                 [this](game::EnemyVo* vo) { deaths.push_back(vo->GetUniqueId()); });
    MsgCenter::A(TypeMsgIds::UI_NEW_PLAYER_SHOOT_UI, this, CallbackId::Token(this, 4),
                 [this](const glm::vec2& p) { shots.push_back(p); });
    MsgCenter::AG(TypeMsgIds::BATTLE_GET_UI_GOLD_POS, this, CallbackId::Token(this, 5),
                  [] { return kGoldEnd; });
  }
  void TearDown() override {
    using game::TypeMsgIds;
    for (auto id : {TypeMsgIds::BATTLE_ENEMY_BE_KILL, TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE,
                    TypeMsgIds::UI_REFRESH_ENEMY_DEATH, TypeMsgIds::UI_NEW_PLAYER_SHOOT_UI,
                    TypeMsgIds::BATTLE_GET_UI_GOLD_POS}) {
      game::MsgCenter::R(id, this);
    }
  }

  static game::EnemyGenerateManager* Enemies() { return game::EnemyGenerateManager::Inst(); }
  static game::ExplosiveManager* Explosives() { return game::ExplosiveManager::Inst(); }

  // The player's record, model and controller (its shots give the enemies their damage).
  void StartPlayer() {
    auto* mgr = game::SelfBattlePlayerManager::Inst();
    mgr->InitPlayer();
    ASSERT_TRUE(RunUntil([&] { return mgr->stateMac != nullptr; }, 30));
  }

  // An enemy of row id at a scene-local ground point, once its model and controller exist.
  game::EnemyVo* Spawn(int row, const glm::vec3& local) {
    std::shared_ptr<game::EnemyVo> vo = Enemies()->GetEnemyVo(row);
    const int id = vo->GetUniqueId();
    Enemies()->GenerateEnemyPrefab(vo, local);
    EXPECT_TRUE(RunUntil([&] { return Enemies()->GetStateController(id) != nullptr; }, 30));
    return vo.get();
  }
  game::EnemyStateController* Controller(const game::EnemyVo* vo) {
    return Enemies()->GetStateController(vo->GetUniqueId());
  }

  // An explosive of row id at its row's position, once its model exists; the record is shared
  // so a test may keep it past its explosion.
  std::shared_ptr<game::ExplosiveVo> Place(int row) {
    const auto& pos = game::AppSettingsHelper::GetStartPosByConfigSettingString(
        AppSettings::ExplosiveSettings::Get(row)->explosive_posArr, game::ExplosiveManager::kStartY);
    std::shared_ptr<game::ExplosiveVo> vo = Explosives()->GetVo(row);
    Explosives()->GenerateExplosivePrefab(vo, pos);
    EXPECT_TRUE(RunUntil([&] { return vo->GetSelfGo() != nullptr; }, 30));
    return vo;
  }

  // Screen point of a world point through the main camera.
  static glm::vec2 ScreenOf(const glm::vec3& world) {
    const glm::vec3 p = eng::Camera::main()->WorldToScreenPoint(world);
    return {p.x, p.y};
  }

  std::vector<int> kills;
  std::vector<int> golds;
  std::vector<int> deaths;
  std::vector<glm::vec2> shots;
};

}  // namespace enemies_test
