// Two battles in one run: what the first leaves behind must not reach the second. The first
// battle of a stage kills enemies, blows up its barrel and car and ends with the player's
// death; the second battle of the same stage must then look, actor by actor, as the first did
// when it started (the pooled models come back as new), with nothing else left over.
#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "app_settings/stage_settings.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/enemies/enemy_vo.h"
#include "client/battle/hits/explosive_manager.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/player/self_player_vo.h"
#include "client/battle/weapons/weapon_generate_manager.h"
#include "client/battle/weapons/weapon_vo.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/renderer.h"
#include "flow_test_support.h"

namespace {

using Picture = std::map<std::string, std::string>;

std::string Rounded(float v) {
  std::ostringstream out;
  out.precision(3);
  out << std::fixed << (std::abs(v) < 5e-4F ? 0.0F : v);
  return out.str();
}

// Everything a player could see or hit of one model, keyed by the path below its root. Left
// out is what the battle sets on every start: the root's placement, the animator's state (an
// enemy acts two frames after its model arrives, and fresh models arrive later than pooled
// ones) and the weapon's muzzle flash, which the attack state shows and hides.
void Describe(const eng::GameObject& go, const std::string& path, bool root, Picture& out) {
  std::ostringstream s;
  if (go.name() != "effect") { s << "active " << go.activeSelf(); }
  if (!root) {
    const eng::Transform& t = go.transform();
    const glm::vec3 p = t.localPosition();
    const glm::quat q = t.localRotation();
    const glm::vec3 k = t.localScale();
    s << " pos " << Rounded(p.x) << "," << Rounded(p.y) << "," << Rounded(p.z) << " rot " << Rounded(q.w)
      << "," << Rounded(q.x) << "," << Rounded(q.y) << "," << Rounded(q.z) << " scale " << Rounded(k.x) << ","
      << Rounded(k.y) << "," << Rounded(k.z);
  }
  for (const auto& c : go.components()) {
    const std::string type = c->TypeName();
    // Helpers the battle attaches once and keeps on purpose.
    if (type == "PooledModelState" || type == "ShakeCamera") { continue; }
    s << " | " << type << (c->enabled() ? " on" : " off");
    if (const auto* animator = dynamic_cast<const eng::Animator*>(c.get())) {
      s << " speed " << Rounded(animator->speed());
    }
    if (const auto* r = dynamic_cast<const eng::Renderer*>(c.get())) {
      for (const auto& m : r->sharedMaterials()) {
        if (!m) { continue; }
        for (const auto& [name, col] : m->colors()) {
          s << " " << name << "=" << Rounded(col.r) << "," << Rounded(col.g) << "," << Rounded(col.b) << ","
            << Rounded(col.a);
        }
        for (const auto& [name, f] : m->floats()) { s << " " << name << "=" << Rounded(f); }
      }
    }
  }
  out[path] = s.str();
  for (const eng::Transform* child : go.transform().children()) {
    // Pooled objects are named by their ids, which run on across battles (weapons).
    const std::string& name = child->gameObject()->name();
    const bool id = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    Describe(*child->gameObject(), path + "/" + (id ? std::string("#") : name), false, out);
  }
}

class SecondBattleTest : public flow_test::FlowTest {
 protected:
  // Every actor of the running battle: the player, the enemies and explosives by id.
  Picture Actors() {
    Picture all;
    auto add = [&all](const std::string& who, const eng::GameObject* go) {
      if (go == nullptr) { return; }
      Picture one;
      Describe(*go, go->name(), true, one);
      for (const auto& [path, text] : one) { all[who + ":" + path] = text; }
    };
    if (auto* vo = game::SelfBattlePlayerManager::Inst()->curSelfPlayerVo.get()) {
      add("player", vo->GetSelfGo());
    }
    for (const auto& [id, vo] : game::EnemyGenerateManager::Inst()->enemiesVoDict) {
      add("enemy " + std::to_string(id), vo->GetSelfGo());
    }
    for (const auto& [id, vo] : game::ExplosiveManager::Inst()->voDict) {
      add("explosive " + std::to_string(id), vo->GetSelfGo());
    }
    return all;
  }

  static size_t row_explosives(int stage_id) {
    return AppSettings::StageSettings::Get(stage_id)->explosive_ids.size();
  }
  size_t ExpectedActors(int stage_id) {
    const AppSettings::StageSetting& row = *AppSettings::StageSettings::Get(stage_id);
    return 1 + row.enemy_ids.size() + row.explosive_ids.size();
  }

  // Shows the battle on stopped game time and waits until every actor stands placed: what
  // its models look like before anything has moved (enemies act two frames after arrival).
  Picture StartFrozen(int stage_id) {
    LoadStage(stage_id);
    engine().SetTimeScale(0.0F);
    View().Show();
    const size_t want = ExpectedActors(stage_id);
    size_t have = 0;
    EXPECT_TRUE(RunUntil(
        [&] {
          have = (game::SelfBattlePlayerManager::Inst()->stateMac != nullptr ? 1 : 0) +
                 game::EnemyGenerateManager::Inst()->enemiesVoDict.size() +
                 game::ExplosiveManager::Inst()->voDict.size();
          int armed = 0;
          for (const auto& [id, weapon] : game::WeaponGenerateManager::Inst()->weaponVoDict) {
            armed += weapon->GetSelfGo() != nullptr ? 1 : 0;
          }
          return have == want && armed == static_cast<int>(want - row_explosives(stage_id));
        },
        120))
        << "stage " << stage_id << ": " << have << " of " << want << " actors arrived";
    Picture picture = Actors();
    engine().SetTimeScale(1.0F);
    return picture;
  }
};

TEST_F(SecondBattleTest, ActorsOfTheNextBattleLookAsAtAFreshStartAfterADeathKillsAndBlasts) {
  constexpr int kStage = 2;  // the courtyard with a barrel and a car
  CountBattleEnds();
  const Picture fresh = StartFrozen(kStage);
  ASSERT_FALSE(fresh.empty());

  // The first battle: let the enemies act, kill all but one, blow up everything, then die.
  Step(90);
  std::vector<game::EnemyVo*> enemies;
  for (const auto& [id, vo] : game::EnemyGenerateManager::Inst()->enemiesVoDict) {
    enemies.push_back(vo.get());
  }
  ASSERT_GE(enemies.size(), 2U);
  for (size_t i = 0; i + 1 < enemies.size(); ++i) { enemies[i]->BeKilled(); }
  Step(30);  // the death clips are halfway when the explosives go
  std::vector<game::ExplosiveVo*> explosives;
  for (const auto& [id, vo] : game::ExplosiveManager::Inst()->voDict) { explosives.push_back(vo.get()); }
  for (auto it = explosives.rbegin(); it != explosives.rend(); ++it) {
    game::ExplosiveManager::Inst()->Explode(*it);
  }
  Step(60);
  game::SelfBattlePlayerManager::Inst()->curSelfPlayerVo->BeHit(1 << 20);
  ASSERT_TRUE(RunUntil([&] { return losses_ == 1; }, 600)) << "the player's death ends the battle";
  Step(10);

  // The next battle of the same stage, as the fail panel's button starts it.
  View().Hide();
  const Picture second = StartFrozen(kStage);
  for (const auto& [path, text] : fresh) {
    const auto it = second.find(path);
    if (it == second.end()) {
      ADD_FAILURE() << path << " is missing in the second battle";
      continue;
    }
    EXPECT_EQ(it->second, text) << path;
  }
  for (const auto& [path, text] : second) {
    EXPECT_TRUE(fresh.count(path) == 1) << path << " was not there at a fresh start: " << text;
  }
}

}  // namespace
