// Sequences: Append, Join, intervals and callbacks land at their times and an appended leg
// starts where the previous one ended; Insert and delay; nested sequences run in parallel
// (two-leg flights); Kill(true) finishes every item in order, Kill(false) stops; an alive
// check stops the whole timeline.
#include "engine/tween/sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/tween/scene_tweens.h"
#include "engine/tween/tween_manager.h"
#include "tests/support/engine_fixture.h"

namespace sequence_test {

using eng::Transform;
using eng::tween::Ease;

struct Event {
  std::string what;
  int frame;
  friend bool operator==(const Event&, const Event&) = default;
};

class SequenceTest : public ::testing::Test, public eng::test::EngineFixture {
 protected:
  Transform& Make(const std::string& name = "obj") { return world().Create(name)->transform(); }
  // Steps frame by frame so callbacks can note the frame they ran on.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      ++frame_;
      Step(1);
    }
  }
  void Note(const std::string& what) { events_.push_back({what, frame_}); }
  int frame_ = 0;
  std::vector<Event> events_;
};

TEST_F(SequenceTest, AppendJoinIntervalAndCallbacksKeepTheirTimes) {
  Transform& t = Make();
  auto seq = eng::tween::NewSequence();
  auto leg_a = eng::tween::DOLocalMove(t, {2, 0, 0}, 0.5F);
  auto grow = eng::tween::DOScale(t, 2.0F, 0.25F);
  auto leg_b = eng::tween::DOLocalMove(t, {2, 4, 0}, 0.5F);
  leg_a->OnComplete([&] { Note("a"); });
  grow->OnComplete([&] { Note("grow"); });
  leg_b->OnComplete([&] { Note("b"); });
  seq->Append(leg_a)
      .Join(grow)
      .AppendCallback([&] { Note("between"); })
      .Append(leg_b)
      .AppendInterval(0.25F)
      .AppendCallback([&] { Note("last"); })
      .OnComplete([&] { Note("done"); });
  EXPECT_FLOAT_EQ(seq->Duration(), 1.25F);
  EXPECT_EQ(eng::tween::TweenManager::Current().ActiveCount(), 1U);  // the legs are the sequence's

  Run(45);
  EXPECT_EQ(t.localPosition().x, 2.0F);  // leg b starts where leg a ended
  EXPECT_NEAR(t.localPosition().y, 4.0F * 0.75F, 1e-3);
  Run(40);
  const std::vector<Event> expected = {{"grow", 15}, {"a", 30},    {"between", 30},
                                       {"b", 60},    {"last", 75}, {"done", 75}};
  EXPECT_EQ(events_, expected);
  EXPECT_TRUE(seq->IsComplete());
  EXPECT_EQ(t.localPosition(), glm::vec3(2, 4, 0));
  EXPECT_EQ(eng::tween::TweenManager::Current().ActiveCount(), 0U);
}

// A callback that adds to its own running sequence: what it adds joins the timeline from the
// next tick (a callback already due then runs there, not in the tick that added it), and a
// callback runs once however often the timeline passes it.
TEST_F(SequenceTest, ItemsAddedByARunningCallbackJoinFromTheNextTick) {
  Transform& t = Make();
  auto seq = eng::tween::NewSequence();
  seq->AppendInterval(0.5F).InsertCallback(0.1F, [&] {
    Note("first");
    seq->InsertCallback(0.0F, [&] { Note("added, already due"); });
    seq->Insert(0.0F, eng::tween::DOLocalMove(t, {3, 0, 0}, 0.2F));
    seq->InsertCallback(0.3F, [&] { Note("added, later"); });
  });
  Run(40);
  const std::vector<Event> expected = {{"first", 6}, {"added, already due", 7}, {"added, later", 18}};
  EXPECT_EQ(events_, expected);
  EXPECT_EQ(t.localPosition(), glm::vec3(3, 0, 0));
  EXPECT_TRUE(seq->IsComplete());
}

TEST_F(SequenceTest, InsertAndDelayPlaceItemsOnTheClock) {
  struct Case {
    float delay;
    int callback_frame;   // InsertCallback(0.25)
    int tween_end_frame;  // Insert(0.5, 0.5 s tween)
  };
  for (const Case c : {Case{0.0F, 15, 60}, Case{0.5F, 45, 90}}) {
    SCOPED_TRACE(c.delay);
    events_.clear();
    frame_ = 0;
    Transform& t = Make();
    auto late = eng::tween::DOLocalMove(t, {0, 0, 1}, 0.5F);
    late->OnComplete([&] { Note("tween"); });
    auto seq = eng::tween::NewSequence();
    seq->Insert(0.5F, late).InsertCallback(0.25F, [&] { Note("callback"); }).SetDelay(c.delay);
    Run(c.tween_end_frame - 30);
    EXPECT_EQ(t.localPosition().z, 0.0F);  // not begun yet: the object is left alone
    Run(30);
    const std::vector<Event> expected = {{"callback", c.callback_frame}, {"tween", c.tween_end_frame}};
    EXPECT_EQ(events_, expected);
    EXPECT_TRUE(seq->IsComplete());
  }
}

TEST_F(SequenceTest, NestedFlightsRunInParallelAndEndTogether) {
  // Two coins: each flies out in 0.3 s, then to the counter in 1.2 s, all in one sequence.
  auto all = eng::tween::NewSequence();
  std::vector<Transform*> coins;
  const glm::vec3 out[] = {{0, 1, 0}, {0, 0, 1}};
  for (const glm::vec3& o : out) {
    Transform& coin = Make("coin");
    coins.push_back(&coin);
    auto flight = eng::tween::NewSequence();
    flight->Append(eng::tween::DOMove(coin, o, 0.3F)).Append(eng::tween::DOMove(coin, {5, 5, 5}, 1.2F));
    all->Insert(0.0F, flight);
  }
  int done = 0;
  all->OnComplete([&] { ++done; });
  EXPECT_FLOAT_EQ(all->Duration(), 1.5F);
  Step(18);
  EXPECT_EQ(coins[0]->position(), out[0]);
  EXPECT_EQ(coins[1]->position(), out[1]);
  Step(71);
  EXPECT_EQ(done, 0);
  Step(1);
  EXPECT_EQ(done, 1);
  for (Transform* coin : coins) { EXPECT_EQ(coin->position(), glm::vec3(5, 5, 5)); }
}

TEST_F(SequenceTest, KillWithCompletionFinishesEveryItemInOrderAndWithoutStops) {
  for (const bool complete : {true, false}) {
    SCOPED_TRACE(complete);
    events_.clear();
    Transform& t = Make();
    auto seq = eng::tween::NewSequence();
    auto first = eng::tween::DOLocalMove(t, {1, 0, 0}, 0.5F);
    first->OnComplete([&] { Note("first"); });
    seq->Append(first)
        .AppendCallback([&] { Note("callback"); })
        .Append(eng::tween::DOLocalMove(t, {1, 3, 0}, 0.5F))
        .OnComplete([&] { Note("done"); });
    Step(10);
    const glm::vec3 at_kill = t.localPosition();
    seq->Kill(complete);
    Step(80);
    if (complete) {
      const std::vector<Event> expected = {{"first", 0}, {"callback", 0}, {"done", 0}};
      EXPECT_EQ(events_, expected);
      EXPECT_EQ(t.localPosition(), glm::vec3(1, 3, 0));  // the last leg ran from the first's end
      EXPECT_TRUE(seq->IsComplete());
    } else {
      EXPECT_TRUE(events_.empty());
      EXPECT_EQ(t.localPosition(), at_kill);
      EXPECT_TRUE(seq->IsKilled());
    }
  }
}

TEST_F(SequenceTest, AliveCheckStopsTheTimelineAndManagerKillsReachIt) {
  bool alive = true;
  int done = 0;
  Transform& t = Make();
  auto seq = eng::tween::NewSequence();
  seq->Append(eng::tween::DOLocalMove(t, {1, 0, 0}, 1.0F)).SetAliveCheck([&] { return alive; });
  seq->OnComplete([&] { ++done; });
  Step(5);
  alive = false;
  Step(60);
  EXPECT_TRUE(seq->IsKilled());
  EXPECT_EQ(done, 0);

  auto keyed = eng::tween::NewSequence();
  keyed->Append(eng::tween::DOLocalMove(t, {0, 0, 9}, 1.0F)).SetTarget(&t).OnComplete([&] { ++done; });
  Step(1);
  EXPECT_EQ(eng::tween::KillTweens(t, true), 1);
  EXPECT_EQ(t.localPosition().z, 9.0F);
  EXPECT_EQ(done, 1);
}

TEST_F(SequenceTest, EmptySequenceCompletesOnItsFirstTickAndEndedOnesTakeNoItems) {
  int done = 0;
  auto seq = eng::tween::NewSequence();
  seq->OnComplete([&] { ++done; });
  Step(1);
  EXPECT_EQ(done, 1);
  Transform& t = Make();
  auto late = eng::tween::DOLocalMove(t, {1, 0, 0}, 0.1F);
  late->SetEase(Ease::Linear);
  seq->Append(late);
  Step(6);
  EXPECT_TRUE(late->IsComplete());  // refused by the ended sequence, so the manager ran it
}

// An owner that keeps its own sequence, whose callbacks hold the owner (a coin flight does).
struct SelfHeldFlight {
  eng::tween::SequencePtr sequence;
};

TEST_F(SequenceTest, AStoppedSequenceLetsGoOfCallbacksThatHoldItsOwner) {
  Transform& coin = Make("coin");
  for (const bool through_manager : {false, true}) {
    std::weak_ptr<SelfHeldFlight> watch;
    {
      auto flight = std::make_shared<SelfHeldFlight>();
      flight->sequence = eng::tween::NewSequence();
      flight->sequence->Append(eng::tween::DOMove(coin, {0, 5, 0}, 1.0F));
      flight->sequence->AppendCallback([flight] {});
      flight->sequence->OnComplete([flight] {});
      watch = flight;
    }
    Run(10);
    ASSERT_FALSE(watch.expired()) << "running: the sequence keeps its owner";
    if (through_manager) {
      eng::tween::TweenManager::Current().KillAll(false);  // what a torn-down engine does
    } else {
      watch.lock()->sequence->Kill(false);
    }
    Run(1);
    EXPECT_TRUE(watch.expired()) << (through_manager ? "killed by the manager" : "killed by hand");
  }
}

}  // namespace sequence_test
