// Trigger events: enter when a pair starts touching on a fixed step, exit when it stops or
// when either collider leaves (disabled, deactivated, destroyed, no longer a trigger), each
// once, to every component of both objects; handlers that throw or end pairs mid-delivery.
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/sphere_collider.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

using Journal = std::vector<std::string>;

class TriggerRecorder : public Component {
 public:
  TriggerRecorder(Journal* journal, std::string label) : journal_(journal), label_(std::move(label)) {}
  void OnTriggerEnter(Collider* other) override {
    journal_->push_back(label_ + " enter " + other->gameObject()->name());
    if (on_enter) { on_enter(other); }
  }
  void OnTriggerExit(Collider* other) override {
    journal_->push_back(label_ + " exit " + other->gameObject()->name());
  }
  std::function<void(Collider*)> on_enter;

 private:
  Journal* journal_;
  std::string label_;
};

class Thrower : public Component {
 public:
  void OnTriggerEnter(Collider* /*other*/) override { throw std::runtime_error("boom"); }
};

struct JournalHolder {
  Journal journal_;
};

// The journal outlives the engine, so teardown's events have somewhere to go.
class Triggers : public ::testing::Test, public JournalHolder, public EngineFixture {
 protected:
  // A 2 m trigger box at the origin and a 0.5 m sphere far away, each with a recorder.
  void SetUp() override {
    zone_ = world().Create("zone");
    zone_box_ = zone_->AddComponent<BoxCollider>();
    zone_box_->SetSize({2, 2, 2});
    zone_box_->SetIsTrigger(true);
    zone_->AddComponent<TriggerRecorder>(&journal_, "zone");
    mover_ = world().Create("mover");
    mover_->transform().SetPosition({10, 0, 0});
    mover_ball_ = mover_->AddComponent<SphereCollider>();
    mover_->AddComponent<TriggerRecorder>(&journal_, "mover");
  }
  void Overlap() {
    mover_->transform().SetPosition({0.8F, 0, 0});
    Step();
  }
  int Count(const std::string& line) const {
    return static_cast<int>(std::count(journal_.begin(), journal_.end(), line));
  }

  GameObject* zone_ = nullptr;
  BoxCollider* zone_box_ = nullptr;
  GameObject* mover_ = nullptr;
  SphereCollider* mover_ball_ = nullptr;
};

TEST_F(Triggers, EnterAndExitOnceEachReachEveryComponentOfBothObjects) {
  zone_->AddComponent<Thrower>();  // a throwing handler is logged; the others still hear it
  zone_->AddComponent<TriggerRecorder>(&journal_, "zone2");
  Step(2);
  EXPECT_TRUE(journal_.empty());

  Overlap();
  EXPECT_EQ(journal_, (Journal{"zone enter mover", "zone2 enter mover", "mover enter zone"}));
  EXPECT_TRUE(LogContains("OnTriggerEnter of"));
  EXPECT_TRUE(LogContains("threw: boom"));
  Step(3);
  EXPECT_EQ(journal_.size(), 3U);

  journal_.clear();
  mover_->transform().SetPosition({1.6F, 0, 0});  // just apart: the sphere's edge at 1.1
  Step();
  EXPECT_EQ(journal_, (Journal{"zone exit mover", "zone2 exit mover", "mover exit zone"}));
  Step(2);
  EXPECT_EQ(journal_.size(), 3U);
  EXPECT_EQ(PhysicsWorld::Existing()->TriggerPairCount(), 0U);
}

struct EndCase {
  const char* label;
  std::function<void(Triggers&, GameObject* zone, GameObject* mover)> end;
  std::function<void(GameObject* zone, GameObject* mover)> restore;  // empty: cannot come back
};

TEST_F(Triggers, PairEndsOnceWhenEitherColliderLeaves) {
  const EndCase cases[] = {
      {"mover collider disabled",
       [](Triggers&, GameObject*, GameObject* m) { m->GetComponent<Collider>()->SetEnabled(false); },
       [](GameObject*, GameObject* m) { m->GetComponent<Collider>()->SetEnabled(true); }},
      {"zone collider disabled",
       [](Triggers&, GameObject* z, GameObject*) { z->GetComponent<Collider>()->SetEnabled(false); },
       [](GameObject* z, GameObject*) { z->GetComponent<Collider>()->SetEnabled(true); }},
      {"mover deactivated", [](Triggers&, GameObject*, GameObject* m) { m->SetActive(false); },
       [](GameObject*, GameObject* m) { m->SetActive(true); }},
      {"zone no longer a trigger",
       [](Triggers&, GameObject* z, GameObject*) { z->GetComponent<Collider>()->SetIsTrigger(false); },
       [](GameObject* z, GameObject*) { z->GetComponent<Collider>()->SetIsTrigger(true); }},
      {"mover collider destroyed",
       [](Triggers&, GameObject*, GameObject* m) {
         GameObject::DestroyComponent(m->GetComponent<Collider>());
       },
       nullptr},
      {"mover destroyed", [](Triggers&, GameObject*, GameObject* m) { GameObject::Destroy(m); }, nullptr},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.label);
    Overlap();
    ASSERT_EQ(Count("zone enter mover"), 1);
    ASSERT_EQ(Count("mover enter zone"), 1);
    c.end(*this, zone_, mover_);
    Step(2);
    EXPECT_EQ(Count("zone exit mover"), 1);
    EXPECT_EQ(Count("mover exit zone"), 1);
    EXPECT_EQ(PhysicsWorld::Existing()->TriggerPairCount(), 0U);
    if (c.restore) {
      c.restore(zone_, mover_);
      Step();
      EXPECT_EQ(Count("zone enter mover"), 2) << "touching again after coming back";
      mover_->transform().SetPosition({10, 0, 0});
      Step();
    } else {
      mover_ = world().Create("mover");
      mover_->transform().SetPosition({10, 0, 0});
      mover_->AddComponent<SphereCollider>();
      mover_->AddComponent<TriggerRecorder>(&journal_, "mover");
      Step();
    }
    journal_.clear();
  }
}

TEST_F(Triggers, PairsNeedATriggerAndTwoObjects) {
  zone_box_->SetIsTrigger(false);
  Overlap();  // two solid colliders touching: no trigger events
  EXPECT_TRUE(journal_.empty());

  auto* own = zone_->AddComponent<SphereCollider>();  // a trigger on the zone object itself
  own->SetIsTrigger(true);
  mover_->transform().SetPosition({10, 0, 0});
  Step();
  EXPECT_TRUE(journal_.empty());

  zone_box_->SetIsTrigger(true);
  mover_ball_->SetIsTrigger(true);  // two triggers do pair, once per pair of colliders
  Overlap();
  EXPECT_EQ(Count("zone enter mover"), 2);
  EXPECT_EQ(Count("mover enter zone"), 2);
}

TEST_F(Triggers, HandlerThatEndsThePairMidEnterLeavesNoSideInside) {
  zone_->GetComponent<TriggerRecorder>()->on_enter = [](Collider* other) { other->SetEnabled(false); };
  Overlap();
  // The mover's side never heard the enter, so it hears no exit either.
  EXPECT_EQ(journal_, (Journal{"zone enter mover", "zone exit mover"}));
  Step();
  EXPECT_EQ(journal_.size(), 2U);
  EXPECT_EQ(PhysicsWorld::Existing()->TriggerPairCount(), 0U);
}

TEST_F(Triggers, EngineShutdownEndsOpenPairsOnce) {
  Overlap();
  journal_.clear();
  ShutdownEngine();
  EXPECT_EQ(Count("zone exit mover"), 1);
  EXPECT_EQ(Count("mover exit zone"), 1);
}

}  // namespace
}  // namespace eng::test
