// Coin flights: five coins fan out over their five angle bands on a unit circle in the plane
// x = start.x, wait for the last coin before moving, carry their gold in one message when the
// sequence ends and go back to the pool; flights that cannot fly still carry their gold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "client/battle/effects/battle_effect_center.h"
#include "client/battle/effects/effect_manager.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "effects_test_support.h"
#include "engine/core/game_object.h"
#include "engine/render/trail_renderer.h"
#include "engine/rx/subject.h"

namespace {

using game::BattleEffectCenter;
using game::EffectManager;
using game::SceneObject;

class BattleEffectCenterTest : public effects_test::EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    EffectManager::Inst()->SetGo3DParentProvider(
        [](game::Go3DType) { return nullptr; });  // coins at the root
    game::MsgCenter::A(game::TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, this, game::CallbackId::Token(this, 1),
                       [this](int gold) { gold_.push_back(gold); });
  }
  // Coins come from subjects the test answers one by one.
  void UseStagedCoins() {
    EffectManager::Inst()->SetObjectSource(
        [this](const std::string& name, game::ResLoadType, std::optional<glm::vec3>) {
          auto subject = std::make_shared<eng::rx::Subject<SceneObject>>();
          pending_.push_back({subject, name});
          return subject->AsObservable();
        });
  }
  void Answer(size_t i) {
    pending_[i].subject->OnNext(SceneObject(world().Create(pending_[i].name)));
    pending_[i].subject->OnCompleted();
  }
  struct Pending {
    std::shared_ptr<eng::rx::Subject<SceneObject>> subject;
    std::string name;
  };
  std::vector<Pending> pending_;
  std::vector<int> gold_;
};

// A long session asks for thousands of coins: only the ones still loading stay held.
TEST_F(BattleEffectCenterTest, FinishedCoinRequestsAreLetGoAtTheNextRequest) {
  UseStagedCoins();
  auto* em = EffectManager::Inst();
  int arrived = 0;
  for (int i = 0; i < 3; ++i) {
    em->GetGoldPrefabCallBack("gold_coin", [&arrived](eng::GameObject*) { ++arrived; });
  }
  EXPECT_EQ(em->PendingGoldCount(), 3U);
  for (size_t i = 0; i < 3; ++i) { Answer(i); }
  EXPECT_EQ(arrived, 3);
  em->GetGoldPrefabCallBack("gold_coin", [&arrived](eng::GameObject*) { ++arrived; });
  EXPECT_EQ(em->PendingGoldCount(), 1U) << "the three answered requests are dropped, the new one is held";
  Answer(3);
  EXPECT_EQ(arrived, 4);
}

TEST_F(BattleEffectCenterTest, FiveCoinsSpreadOverTheirBandsAndCarryTheGoldWhenTheSequenceEnds) {
  const glm::vec3 start{-995.0F, 1.0F, 8.0F};
  const glm::vec3 end{-1000.0F, 4.0F, 12.0F};
  auto flight = BattleEffectCenter::CreateGold(start, end, 5, 7);
  EXPECT_EQ(flight->url(), "gold_coin");
  ASSERT_GE(FramesUntil([&] { return flight->gos().size() == 5; }, 5), 0);
  for (const SceneObject& coin : flight->gos()) {
    EXPECT_TRUE(coin->activeSelf());
    const auto* trail = coin->GetComponentInChildren<eng::TrailRenderer>();
    ASSERT_NE(trail, nullptr) << "the coin prefab has a trail";
    EXPECT_TRUE(trail->enabled());
  }

  // The first leg stays in the plane x = start.x (the second heads for end.x), so the last point
  // in that plane is where the first leg ended: on the unit circle, inside the coin's own band.
  std::vector<glm::vec3> turn(5, start);
  int frames = 0;
  while (gold_.empty() && frames < 200) {
    Step(1);
    ++frames;
    for (size_t i = 0; i < flight->gos().size(); ++i) {
      const glm::vec3 p = flight->gos()[i]->transform().position();
      if (std::fabs(p.x - start.x) < 1e-4F) { turn[i] = p; }
    }
  }
  const float span = 3.28F / 5.0F;
  for (size_t i = 0; i < 5; ++i) {
    const glm::vec3 d = turn[i] - start;
    EXPECT_NEAR(glm::length(d), 1.0F, 1e-3F) << "coin " << i;
    const float a = std::atan2(d.y, d.z);
    EXPECT_GE(a, span * static_cast<float>(i) - 1e-4F) << "coin " << i;
    EXPECT_LE(a, span * static_cast<float>(i + 1) + 1e-4F) << "coin " << i;
  }
  EXPECT_GE(frames, 89);
  EXPECT_LE(frames, 92) << "0.3 s out and 1.2 s in";
  EXPECT_EQ(gold_, std::vector<int>{7});
  EXPECT_TRUE(flight->gos().empty());
  EXPECT_EQ(EffectManager::Inst()->PooledCount("gold_coin"), 5U);
  Step(120);
  EXPECT_EQ(gold_.size(), 1U) << "sent once";
}

// Over several seeds and coin counts every coin turns inside its own band, and the random part
// of the angle really spreads the coins within their bands (not all at a band's edge).
TEST_F(BattleEffectCenterTest, CoinAnglesStayInTheirBandsOverSeveralSeeds) {
  const glm::vec3 start{-995.0F, 1.0F, 8.0F};
  const glm::vec3 end{-1000.0F, 4.0F, 12.0F};
  std::vector<float> offsets;  // angle within the band over the band's width, 0..1
  for (const uint64_t seed : {1ULL, 7ULL, 42ULL, 1234ULL, 987654321ULL}) {
    for (const int count : {3, 5}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(count) + " coins");
      engine().random().Seed(seed);
      auto flight = BattleEffectCenter::CreateGold(start, end, count, 1);
      ASSERT_GE(FramesUntil([&] { return static_cast<int>(flight->gos().size()) == count; }, 5), 0);
      std::vector<glm::vec3> turn(static_cast<size_t>(count), start);
      const size_t sent = gold_.size();
      for (int frames = 0; gold_.size() == sent && frames < 200; ++frames) {
        Step(1);
        for (size_t i = 0; i < flight->gos().size(); ++i) {
          const glm::vec3 p = flight->gos()[i]->transform().position();
          if (std::fabs(p.x - start.x) < 1e-4F) { turn[i] = p; }
        }
      }
      const float span = 3.28F / static_cast<float>(count);
      for (size_t i = 0; i < turn.size(); ++i) {
        const glm::vec3 d = turn[i] - start;
        float a = std::atan2(d.y, d.z);
        if (a < -1e-3F) {
          a += 2.0F * 3.14159265F;  // the fan reaches 3.28, just past a half turn
        }
        EXPECT_GE(a, span * static_cast<float>(i) - 1e-4F) << "coin " << i;
        EXPECT_LE(a, span * static_cast<float>(i + 1) + 1e-4F) << "coin " << i;
        offsets.push_back((a - span * static_cast<float>(i)) / span);
      }
    }
  }
  const auto [lo, hi] = std::minmax_element(offsets.begin(), offsets.end());
  EXPECT_LT(*lo, 0.3F) << "some coins turn early in their band";
  EXPECT_GT(*hi, 0.7F) << "and some late";
}

TEST_F(BattleEffectCenterTest, CoinsWaitForTheLastOneAndABattleEndDoesNotStopTheFlight) {
  UseStagedCoins();
  const glm::vec3 start{-995.0F, 1.0F, 8.0F};
  auto flight = BattleEffectCenter::CreateGold(start, {-1000.0F, 4.0F, 12.0F}, 5, 3);
  ASSERT_EQ(pending_.size(), 5U);
  for (size_t i = 0; i < 4; ++i) {
    Answer(i);
    Step(2);
  }
  game::MsgCenter::N(game::TypeMsgIds::GAME_BATTLE_END, game::MsgArgs{false});
  eng::GameObject* first = world().FindByName("gold_coin");
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(glm::distance(first->transform().position(), start), 0.0F, 1e-5F)
      << "no coin moves before the last";
  EXPECT_TRUE(flight->gos().empty());

  Answer(4);
  EXPECT_EQ(flight->gos().size(), 5U);
  Step(10);
  EXPECT_GT(glm::distance(first->transform().position(), start), 0.1F);
  ASSERT_GE(FramesUntil([&] { return !gold_.empty(); }, 120), 0);
  EXPECT_EQ(gold_, std::vector<int>{3});
}

TEST_F(BattleEffectCenterTest, AResetDuringAFlightEndsThatFlightFirst) {
  const glm::vec3 start{-995.0F, 1.0F, 8.0F};
  auto flight = BattleEffectCenter::CreateGold(start, {-1000.0F, 4.0F, 12.0F}, 5, 2);
  ASSERT_GE(FramesUntil([&] { return flight->gos().size() == 5; }, 5), 0);
  Step(30);
  const SceneObject old_coin = flight->gos()[0];
  flight->Reset(start, {-1000.0F, 4.0F, 12.0F}, 3, "gold_coin");
  EXPECT_EQ(gold_, std::vector<int>{2}) << "the running flight carried its gold";
  EXPECT_FALSE(old_coin->activeSelf()) << "and gave its coins back";
  ASSERT_EQ(flight->gos().size(), 3U) << "the new flight takes pooled coins at once";
  ASSERT_GE(FramesUntil([&] { return gold_.size() == 2; }, 120), 0);
  EXPECT_EQ(EffectManager::Inst()->PooledCount("gold_coin"), 5U);
  Step(60);
  EXPECT_EQ(gold_.size(), 2U);
}

TEST_F(BattleEffectCenterTest, FlightsThatCannotFlyStillCarryTheirGold) {
  auto none = BattleEffectCenter::CreateGold({}, {}, 0, 4);  // no coins at all
  EXPECT_EQ(gold_, std::vector<int>{4});
  EXPECT_FALSE(none->IsFlying());

  UseStagedCoins();
  auto failing = BattleEffectCenter::CreateGold({}, {0.0F, 1.0F, 0.0F}, 2, 9);
  ASSERT_EQ(pending_.size(), 2U);
  pending_[0].subject->OnError(std::make_exception_ptr(std::runtime_error("load res gold_coin error")));
  Answer(1);
  EXPECT_EQ(failing->gos().size(), 1U) << "flies the coin it has";
  ASSERT_GE(FramesUntil([&] { return gold_.size() == 2; }, 120), 0);
  EXPECT_EQ(gold_.back(), 9);
  EXPECT_TRUE(LogContains("load res gold_coin error"));
}

}  // namespace
