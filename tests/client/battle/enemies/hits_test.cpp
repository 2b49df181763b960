// Hits and explosives on the stage: the player's shot (nearest enemy, else explosive, else a
// miss effect with or without the effect camera), the bullet wall test (impact children, or the
// hit point for a wall without them), blasts on the ground plane, cars set off once, and an
// explosive that cannot explode twice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/battle/effects/effect_manager.h"
#include "client/battle/hits/hit_manager.h"
#include "client/battle/hits/tag_class.h"
#include "client/battle/hits/trigger_notify_3d.h"
#include "engine/anim/animation.h"
#include "engine/core/tags_layers.h"
#include "engine/physics/box_collider.h"
#include "tests/client/battle/enemies/enemies_test_support.h"

namespace {

using enemies_test::BattleTest;
using enemies_test::EnemyRow;
using enemies_test::kScene;
using enemies_test::LoadTable;
using game::HitManager;

// Sends screen points and bullet rays to HitManager and explosive records to their manager, then
// reads what changed on enemies, explosives and pooled models. SetUp loads one enemy row and four
// explosive rows before it starts the player, and most cases then put down just the objects they
// need with Place and Spawn. Damage, deaths and dictionary changes are checked right after the
// call, while effects and gold arrive over later frames and are awaited. The trigger case stands
// apart and listens for a message instead.
class HitsTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    LoadTable<AppSettings::EnemySettings>(enemies_test::kEnemyHead, EnemyRow(900, 60, "4", 1, "", "", "100"));
    // 101, 102: barrels of range 3 at (3, 10) and (3, 16); 201: a car at (6, 13) turned along z,
    // which both barrels reach; 103: a barrel on the enemies' side for the blast-radius case.
    LoadTable<AppSettings::ExplosiveSettings>(
        enemies_test::kExplosiveHead,
        "101\t1\tbarrel_red\t3#10\t1\t0#0#0\t3\texplosion_small\t2\tbarrel_idle\tbarrel_burnt\n"
        "102\t1\tbarrel_red\t3#16\t1\t0#0#0\t3\texplosion_small\t2\tbarrel_idle\tbarrel_burnt\n"
        "103\t1\tbarrel_red\t3#4\t1\t0#0#0\t3\texplosion_small\t2\tbarrel_idle\tbarrel_burnt\n"
        "201\t1\tcar_sedan\t6#13\t1\t0#90#0\t4.5\texplosion_big\t3\tcar_idle\tcar_burnt\n");
    StartPlayer();
  }

  // Active effect objects of that name under the effects' group.
  static int ActiveEffects(const std::string& name) {
    int n = 0;
    for (eng::Transform* t :
         game::ScenesManager::Inst()->GetGo3DParent(game::Go3DType::Effects)->children()) {
      // Only active objects count, so one that has been switched off again is left out.
      if (t->gameObject()->name() == name && t->gameObject()->activeSelf()) { ++n; }
    }
    return n;
  }
};

// [SECTION] the player's shot

TEST_F(HitsTest, ShotThroughAnEnemyAtABarrelOnlyHurtsTheEnemy) {
  auto barrel = Place(101);
  game::EnemyVo* enemy = Spawn(900, {6.0F, -0.04F, 10.0F});  // between the camera and the barrel
  // Aims 0.45 above the barrel's position, at its body, so that the ray would reach it if the
  // enemy were not in the way.
  const glm::vec2 p = ScreenOf(barrel->GetSelfGo()->transform().position() + glm::vec3(0.0F, 0.45F, 0.0F));
  HitManager::Inst()->HitScenePoint(p);
  // The loss is not pinned to a number, as this class sets up no gun of its own.
  EXPECT_LT(enemy->curHp, 60);
  EXPECT_EQ(Explosives()->voDict.count(barrel->GetUniqueId()), 1U) << "the barrel behind is not considered";
  EXPECT_EQ(shots, std::vector<glm::vec2>{p});
}

TEST_F(HitsTest, MissShowsItsEffectAtTheTouchThroughTheEffectCameraOrElseTheMainCamera) {
  const glm::vec2 sky{320.0F, 1100.0F};
  // Looked up once before the loop, which switches this object off in its second pass and still
  // needs the pointer to switch it on again at the end.
  eng::GameObject* effect_cam = eng::GameObject::FindWithTag(game::TagClass::camera_2d_effect);
  ASSERT_NE(effect_cam, nullptr);
  for (const bool with_effect_camera : {true, false}) {
    SCOPED_TRACE(with_effect_camera);
    effect_cam->SetActive(with_effect_camera);
    eng::Camera* through = with_effect_camera ? effect_cam->GetComponent<eng::Camera>() : eng::Camera::main();
    // The count is compared by difference, since the effect of the first pass may still be showing
    // during the second.
    const int before = ActiveEffects("hitEmpty");
    HitManager::Inst()->HitScenePoint(sky);
    ASSERT_TRUE(RunUntil([&] { return ActiveEffects("hitEmpty") == before + 1; }, 10));
    bool found = false;
    for (eng::Transform* t :
         game::ScenesManager::Inst()->GetGo3DParent(game::Go3DType::Effects)->children()) {
      if (t->gameObject()->name() != "hitEmpty" || !t->gameObject()->activeSelf()) { continue; }
      // At the pressed point, in front of the camera it is shown through.
      const glm::vec3 at = through->WorldToScreenPoint(t->position());
      // Several effects may be active, so one fit is enough: within half a pixel of the touch,
      // with its depth at.z between the two clip planes.
      if (glm::distance(glm::vec2(at), sky) < 0.5F && at.z > through->nearClipPlane() &&
          at.z < through->farClipPlane()) {
        found = true;
      }
    }
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(shots.size(), 2U);
  effect_cam->SetActive(true);
}

// [SECTION] enemy bullets against walls

TEST_F(HitsTest, WallTestGivesAnImpactChildOrTheHitPointForAWallWithoutChildren) {
  for (const int children : {0, 3}) {
    SCOPED_TRACE(children);
    eng::GameObject* wall = eng::GameObject::Create("wall");
    wall->SetLayer(eng::Layers::NameToLayer("Walls"));
    // Neither wall is destroyed, so the two stand apart: z is 50 in the first pass and 80 in the
    // second, and each box is 3 long in z. A ray along x at one cannot meet the other.
    wall->transform().SetPosition({0.0F, 1.0F, 50.0F + static_cast<float>(children) * 10.0F});
    wall->AddComponent<eng::BoxCollider>()->SetSize({1.0F, 3.0F, 3.0F});
    std::vector<glm::vec3> points;
    for (int i = 0; i < children; ++i) {
      eng::GameObject* child = eng::GameObject::Create("impact");
      child->transform().SetParent(&wall->transform(), false);
      child->transform().SetLocalPosition({-0.5F, 0.5F * static_cast<float>(i), 0.0F});
      points.push_back(child->transform().position());
    }
    // Starts 5 units before the wall's centre and level with it. The box is 1 thick, so its near
    // face lies at x = -0.5, which is also where the children sit.
    const glm::vec3 start = wall->transform().position() + glm::vec3(-5.0F, 0.0F, 0.0F);
    const glm::vec3 got = HitManager::Inst()->BulletHitWall(start, {1.0F, 0.0F, 0.0F});
    if (children == 0) {
      EXPECT_LT(glm::distance(got, wall->transform().position() + glm::vec3(-0.5F, 0.0F, 0.0F)), 1e-3F);
    } else {
      // Which child is chosen is left open, but the result must equal one child's world position
      // exactly, so a computed hit point would not pass.
      EXPECT_NE(std::find(points.begin(), points.end(), got), points.end());
    }
    // A zero vector is the answer for no hit.
    EXPECT_EQ(HitManager::Inst()->BulletHitWall(start, {-1.0F, 0.0F, 0.0F}), glm::vec3(0.0F))
        << "no wall that way";
  }
}

// [SECTION] explosives

TEST_F(HitsTest, BlastKillsEnemiesUpToItsRangeOnTheGroundWhateverTheirHeight) {
  auto barrel = Place(103);                                    // (3, 4), range 3
  // Exactly 3 from the barrel, so the range includes its limit; the enemy at z = 7.05 is 3.05 away
  // and keeps all its hit points.
  game::EnemyVo* at_range = Spawn(900, {3.0F, -0.04F, 7.0F});  // 3 along z
  game::EnemyVo* raised = Spawn(900, {6.0F, -0.04F, 4.0F});    // 3 along x, lifted 2 m
  // In space this enemy is now sqrt(9 + 4), about 3.61, from the barrel and beyond the range, but
  // over the ground it is still 3, so it has to die.
  raised->GetSelfGo()->transform().SetLocalPosition({6.0F, 2.0F, 4.0F});
  game::EnemyVo* outside = Spawn(900, {3.0F, -0.04F, 7.05F});
  Explosives()->Explode(barrel.get());
  EXPECT_TRUE(at_range->GetIsDeath());
  EXPECT_TRUE(raised->GetIsDeath());
  EXPECT_FALSE(outside->GetIsDeath());
  EXPECT_EQ(outside->curHp, 60);
  EXPECT_EQ(kills, (std::vector<int>{1, 2}));
  ASSERT_TRUE(RunUntil([&] { return golds.size() == 2; }, 180)) << "one gold flight per kill";
}

TEST_F(HitsTest, ExplodedExplosiveIsGoneAndCannotExplodeAgain) {
  // Holding the record here keeps it usable after the dictionary has dropped it, which the second
  // Explode below relies on.
  auto barrel = Place(101);
  // The model and the screen point are taken before the shot, because GetSelfGo returns null once
  // the barrel has exploded.
  eng::GameObject* model = barrel->GetSelfGo();
  const glm::vec2 p = ScreenOf(model->transform().position() + glm::vec3(0.0F, 0.45F, 0.0F));
  HitManager::Inst()->HitScenePoint(p);  // nothing in front: the barrel blows up
  EXPECT_TRUE(Explosives()->voDict.empty());
  EXPECT_FALSE(model->activeSelf()) << "its model went back to the pool";
  EXPECT_EQ(barrel->GetSelfGo(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return ActiveEffects("explosion_small") == 1; }, 10));
  // This is 1 unit from where the barrel stood, so a second blast would kill it.
  game::EnemyVo* enemy = Spawn(900, {3.0F, -0.04F, 11.0F});  // within the old range
  Explosives()->Explode(barrel.get());
  HitManager::Inst()->HitScenePoint(p);
  EXPECT_FALSE(enemy->GetIsDeath());
  EXPECT_TRUE(kills.empty());
  Step(2);
  EXPECT_EQ(ActiveEffects("explosion_small"), 1);
}

TEST_F(HitsTest, CarReachedByTwoBlastsReactsOnceAndCannotBeShotAfterwards) {
  auto first = Place(101);
  auto second = Place(102);
  auto car = Place(201);
  eng::GameObject* car_go = car->GetSelfGo();
  ASSERT_TRUE(car_go->CompareTag(game::TagClass::car));
  auto* box = car_go->GetComponent<eng::BoxCollider>();
  auto* anim = car_go->GetComponent<eng::Animation>();
  ASSERT_TRUE(box->enabled());
  EXPECT_TRUE(anim->IsPlaying("car_idle"));
  // From (3, 10) to (6, 13) is about 4.24, more than the barrel's range of 3, so the car has to
  // count as reached although its position lies outside that distance. The second barrel at (3,
  // 16) is equally far away.
  Explosives()->Explode(first.get());
  EXPECT_TRUE(anim->IsPlaying("car_burnt"));
  EXPECT_FALSE(box->enabled());
  ASSERT_TRUE(RunUntil([&] { return game::EffectManager::Inst()->effectGos.size() == 1; }, 10));
  // The effect belongs at the object that carries QuickFindScript in the car's model. Comparing
  // with it shows that the one listed effect is the car's and not the barrel's.
  const glm::vec3 marker =
      car_go->GetComponentInChildren<game::QuickFindScript>()->gameObject()->transform().position();
  EXPECT_LT(glm::distance(game::EffectManager::Inst()->effectGos[0].Get()->transform().position(), marker),
            1e-3F);
  Explosives()->Explode(second.get());
  Step(3);
  EXPECT_EQ(game::EffectManager::Inst()->effectGos.size(), 1U) << "the second blast skips the burnt car";
  EXPECT_EQ(Explosives()->voDict.count(car->GetUniqueId()), 1U) << "a blast never explodes another record";
  HitManager::Inst()->HitScenePoint(ScreenOf(car_go->transform().position() + glm::vec3(0.0F, 0.8F, 0.0F)));
  EXPECT_EQ(Explosives()->voDict.count(car->GetUniqueId()), 1U) << "its collider is off: the shot misses";
}

TEST_F(HitsTest, BattleEndReturnsTheExplosivesAndIdsRestartAtZero) {
  Explosives()->InitExplosive();  // stage 1 names explosive 101
  ASSERT_TRUE(RunUntil([&] { return Explosives()->voDict.size() == 1; }, 30));
  // Both names refer into the dictionary, which the battle end empties, so the model is kept in
  // its own pointer for the checks after that.
  const auto& [id, vo] = *Explosives()->voDict.begin();
  EXPECT_EQ(id, 0);
  eng::GameObject* model = vo->GetSelfGo();
  EXPECT_EQ(model->name(), "0");
  EXPECT_EQ(Explosives()->GetVoBySceneObject(model), vo.get());
  // The row's 3#10 gives x and z, and the height is -0.04.
  EXPECT_EQ(model->transform().localPosition(), glm::vec3(3.0F, -0.04F, 10.0F));
  game::MsgCenter::N(game::TypeMsgIds::GAME_BATTLE_END, game::MsgArgs(true));
  EXPECT_TRUE(Explosives()->voDict.empty());
  EXPECT_FALSE(model->activeSelf());
  EXPECT_EQ(Explosives()->GetNextUniqueId(), 0);
  // The next battle takes the same barrel from the pool, collider on and its before clip playing.
  model->GetComponent<eng::BoxCollider>()->SetEnabled(false);
  Explosives()->Reset();
  Explosives()->InitExplosive();
  ASSERT_TRUE(RunUntil([&] { return Explosives()->voDict.size() == 1; }, 30));
  // The same object must come back, with the collider that was switched off by hand enabled again,
  // so taking a model from the pool has to restore its state.
  EXPECT_EQ(Explosives()->voDict.begin()->second->GetSelfGo(), model);
  EXPECT_TRUE(model->activeSelf());
  EXPECT_TRUE(model->GetComponent<eng::BoxCollider>()->enabled());
  EXPECT_TRUE(model->GetComponent<eng::Animation>()->IsPlaying("barrel_idle"));
}

// [SECTION] triggers

TEST_F(HitsTest, TriggerNotifierSendsItsObjectAndTheOneThatEntered) {
  std::vector<std::pair<eng::GameObject*, eng::GameObject*>> got;
  // The callback writes to the local list by reference, so it is removed under the same owner,
  // this, before the list goes out of scope.
  game::MsgCenter::A(game::TypeMsgIds::TRIGGER_ENTER_COLLIDER, this, game::CallbackId::Token(this, 9),
                     [&](eng::GameObject* a, eng::GameObject* b) { got.emplace_back(a, b); });
  eng::GameObject* zone = eng::GameObject::Create("zone");
  zone->transform().SetPosition({0.0F, 0.0F, 80.0F});
  auto* trigger = zone->AddComponent<eng::BoxCollider>();
  trigger->SetIsTrigger(true);
  trigger->SetSize({2.0F, 2.0F, 2.0F});
  zone->AddComponent<game::TriggerNotify3D>();
  eng::GameObject* visitor = eng::GameObject::Create("visitor");
  // Ten units away on x, well outside the zone, which reaches 1 unit from its centre; the first
  // two frames must therefore send nothing.
  visitor->transform().SetPosition({10.0F, 0.0F, 80.0F});
  visitor->AddComponent<eng::BoxCollider>();
  Step(2);
  EXPECT_TRUE(got.empty());
  // Now x is 0.5, inside the zone. The overlap lasts for both frames stepped, yet one message is
  // expected, so it marks the entry and not the stay.
  visitor->transform().SetPosition({0.5F, 0.0F, 80.0F});
  Step(2);
  ASSERT_EQ(got.size(), 1U);
  EXPECT_EQ(got[0].first, zone);
  EXPECT_EQ(got[0].second, visitor);
  game::MsgCenter::R(game::TypeMsgIds::TRIGGER_ENTER_COLLIDER, this);
}

}  // namespace
