// The refresh registry driven by real frames: registration order, the two phases, changes
// made while a phase runs, and the warnings for repeated or unknown registrations.
#include "client/timing/refresh_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/core/singleton.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "tests/support/engine_fixture.h"

namespace game {
namespace {

// The log is borrowed, and null turns logging off. The call is counted and logged before
// on_refresh runs, so a hook that removes its own recorder still leaves a record of that call.
struct Recorder : IRefresh {
  explicit Recorder(std::string n, std::vector<std::string>* log) : label(std::move(n)), order(log) {}
  void Refresh(float interval) override {
    ++calls;
    last_interval = interval;
    if (order != nullptr) { order->push_back(label); }
    if (on_refresh) { on_refresh(); }
  }
  std::string RefresherName() const override { return label; }

  std::string label;
  std::vector<std::string>* order;
  std::function<void()> on_refresh;
  int calls = 0;
  float last_interval = -1.0F;
};

class RefreshManagerTest : public ::testing::Test, public eng::test::EngineFixture {
 protected:
  void SetUp() override { rm = RefreshManager::Inst(); }
  void TearDown() override { SingletonRegistry::DestroyAll(); }
  void Frames(int n) { Step(n); }
  // Collects the warnings logged so far in the test, oldest first. The tests compare the whole
  // list, so an unexpected extra warning fails them too, and later comparisons include the earlier
  // warnings.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> out;
    for (const eng::test::LogLine& line : LogLines()) {
      if (line.kind == eng::log::LogKind::Warning) { out.push_back(line.text); }
    }
    return out;
  }

  RefreshManager* rm = nullptr;
};

TEST_F(RefreshManagerTest, RefreshesInRegistrationOrderWithTheUnscaledFrameTime) {
  std::vector<std::string> order;
  Recorder a("a", &order);
  Recorder b("b", &order);
  Recorder late("late", &order);
  // b is added before a so that registration order cannot be mistaken for label order.
  rm->Add(&b);
  rm->Add(&a);
  rm->AddLater(&late);
  // If the scale were applied, the interval would be 1/240 s; the expected 1/60 s shows that it is
  // not.
  engine().SetTimeScale(0.25F);
  Frames(2);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "late", "b", "a", "late"}));
  EXPECT_FLOAT_EQ(a.last_interval, 1.0F / 60.0F);
  EXPECT_FLOAT_EQ(late.last_interval, 1.0F / 60.0F);

  eng::GameObject* dummy = world().FindByName("[RefreshManager]");
  ASSERT_NE(dummy, nullptr);
  EXPECT_TRUE(dummy->keptAcrossLoads());
  // The recorders are locals and die before TearDown destroys the manager, so they are
  // unregistered while they still exist.
  rm->Remove(&a);
  rm->Remove(&b);
  rm->RemoveLater(&late);
}

TEST_F(RefreshManagerTest, RepeatedAddAndUnknownRemoveOnlyWarn) {
  Recorder r("sound", nullptr);
  rm->Add(&r);
  rm->Add(&r);
  rm->AddLater(&r);  // the late phase is a separate registration
  Frames(1);
  // One call comes from the normal phase and one from the late phase; the repeated Add brings no
  // third.
  EXPECT_EQ(r.calls, 2);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"Already add refresher:sound"}));

  rm->Remove(&r);
  // The first removal from each phase succeeds silently and only the second warns, which gives two
  // "Cant remove" lines.
  rm->Remove(&r);
  rm->RemoveLater(&r);
  rm->RemoveLater(&r);
  Frames(1);
  EXPECT_EQ(r.calls, 2);
  EXPECT_EQ(Warnings(),
            (std::vector<std::string>{"Already add refresher:sound", "Cant remove refresher:sound",
                                      "Cant remove refresher:sound"}));
}

TEST_F(RefreshManagerTest, ChangesDuringAPhaseFollowTheSnapshotRules) {
  std::vector<std::string> order;
  Recorder self_removing("self", &order);
  Recorder remover("remover", &order);
  Recorder removed("removed", &order);
  Recorder added("added", &order);
  // Removing itself during its own call must not make the phase skip the next recorder, remover.
  self_removing.on_refresh = [&] { rm->Remove(&self_removing); };
  remover.on_refresh = [&] {
    // A recorder removed before its turn is not called in that frame, while one added during the
    // phase waits for the next frame. The first frame therefore logs only "self" and "remover".
    rm->Remove(&removed);
    rm->Add(&added);
  };
  rm->Add(&self_removing);
  rm->Add(&remover);
  rm->Add(&removed);
  Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"self", "remover"}));
  order.clear();
  // Left in place, the hook would remove and add the same recorders again on the second frame and
  // log warnings, breaking the empty-warnings check at the end.
  remover.on_refresh = nullptr;
  Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"remover", "added"}));
  rm->Remove(&remover);
  rm->Remove(&added);
  // Only two recorders are removed by hand, so a count of zero also confirms that the removals
  // made during the phase took effect.
  EXPECT_EQ(rm->Count(), 0U);
  EXPECT_TRUE(Warnings().empty());
}

}  // namespace
}  // namespace game
