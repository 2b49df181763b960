// The keyed task runner and its wait, on the manual clock at 1/64 s per frame: single-instance
// refusal and release, stops, a failing task, and CoroWait's timing.
#include "client/timing/coroutine_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "client/core/singleton.h"
#include "client/timing/coro_wait.h"
#include "engine/core/engine.h"
#include "tests/support/engine_fixture.h"

namespace game {
namespace {

// Counts before each yield, so the first count happens inside StartCoroutine. After the last count
// one more resume is needed to leave the loop: with 3 steps the task counts at the start and on
// two resumes, then ends on the third.
eng::Routine Counting(int* counter, int steps) {
  for (int i = 0; i < steps; ++i) {
    ++*counter;
    co_yield nullptr;
  }
}

// The body matches Counting on purpose. Starting it while Counting runs shows that the
// single-instance key tells coroutine functions apart, not what they do.
eng::Routine OtherCounting(int* counter, int steps) {
  for (int i = 0; i < steps; ++i) {
    ++*counter;
    co_yield nullptr;
  }
}

// The yield comes first so that the exception is thrown on a later frame, not inside
// StartCoroutine.
eng::Routine Failing() {
  co_yield nullptr;
  throw std::runtime_error("task failed on purpose");
}

// The shared pointer is taken by value, so the coroutine keeps the wait alive while the caller can
// still hold it to force completion.
eng::Routine Waiting(std::shared_ptr<CoroWait> wait, bool* resumed) {
  co_yield wait;
  *resumed = true;
}

class CoroutineManagerTest : public ::testing::Test, public eng::test::EngineFixture {
 protected:
  void SetUp() override {
    engine().manualClock()->SetStep(1.0 / 64.0);
    cm = CoroutineManager::Inst();
  }
  // Runs before the fixture's base classes are destroyed, so the singletons go while the engine
  // still exists.
  void TearDown() override { SingletonRegistry::DestroyAll(); }

  CoroutineManager* cm = nullptr;
};

TEST_F(CoroutineManagerTest, SingleInstanceStartIsRefusedUntilTheEndedTaskIsSwept) {
  eng::GameObject* dummy = world().FindByName("[CoroutineManager]");
  ASSERT_NE(dummy, nullptr);
  EXPECT_TRUE(dummy->keptAcrossLoads());

  int first = 0;
  int refused = 0;
  int other = 0;
  int multi = 0;
  const eng::RoutineHandle h = cm->StartCoroutine(Counting(&first, 3), false);
  ASSERT_FALSE(h.IsNull());
  EXPECT_EQ(first, 1) << "the first step runs at once";
  // A refused start returns a null handle and does not run even the first step, which is why
  // refused is still 0 below. Passing true, as for multi, skips the refusal although Counting is
  // running.
  EXPECT_TRUE(cm->StartCoroutine(Counting(&refused, 3), false).IsNull());
  EXPECT_FALSE(cm->StartCoroutine(OtherCounting(&other, 1), false).IsNull());
  EXPECT_FALSE(cm->StartCoroutine(Counting(&multi, 1), true).IsNull());
  EXPECT_FALSE(cm->StartCoroutine(Counting(&multi, 1), true).IsNull());
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(multi, 2);

  ASSERT_TRUE(RunUntil([&] { return !cm->runner()->IsRunning(h); }, 10));
  EXPECT_EQ(first, 3);
  // An ended task holds its key until the manager's sweep, which comes one frame later here. Code
  // that restarts a task right after it ends must expect a null handle.
  EXPECT_TRUE(cm->StartCoroutine(Counting(&refused, 3), false).IsNull()) << "not swept yet";
  Step(1);
  EXPECT_EQ(cm->Count(), 0U);
  EXPECT_FALSE(cm->StartCoroutine(Counting(&refused, 3), false).IsNull());
  EXPECT_EQ(refused, 1);
}

TEST_F(CoroutineManagerTest, StopsForgetTasksAtOnceAndTheSweepKeepsRunning) {
  int a = 0;
  int b = 0;
  const eng::RoutineHandle h = cm->StartCoroutine(Counting(&a, 100), false);
  cm->StopCoroutine(h);
  Step(3);
  EXPECT_EQ(a, 1);
  // Unlike a task that ends by itself, a stopped one needs no sweep. This start also runs its
  // first step, which brings a to 2.
  EXPECT_FALSE(cm->StartCoroutine(Counting(&a, 100), false).IsNull()) << "key free at once";
  cm->StartCoroutine(OtherCounting(&b, 100), true);
  EXPECT_EQ(cm->Count(), 2U);

  cm->StopAllCoroutine();
  EXPECT_EQ(cm->Count(), 0U);
  Step(3);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);

  // The sweep still forgets ended tasks.
  int c = 0;
  // With one step the task counts now and ends on the first frame; the second frame leaves time
  // for the sweep.
  cm->StartCoroutine(Counting(&c, 1), false);
  Step(2);
  EXPECT_EQ(cm->Count(), 0U);
}

TEST_F(CoroutineManagerTest, AFailingTaskIsLoggedAndReleasesItsKey) {
  ASSERT_FALSE(cm->StartCoroutine(Failing(), false).IsNull());
  Step(2);
  EXPECT_TRUE(LogContains("task failed on purpose"));
  Step(1);
  EXPECT_EQ(cm->Count(), 0U);
  EXPECT_FALSE(cm->StartCoroutine(Failing(), false).IsNull());
}

TEST_F(CoroutineManagerTest, CoroWaitResumesOnceTheScaledFrameTimesReachItsTime) {
  struct Case {
    const char* what;
    std::shared_ptr<CoroWait> wait;
    float time_scale;
    int expected_frames;
  };
  // An integer argument is milliseconds and a float is seconds. A frame is 15.625 ms, so 1000 ms
  // takes 64 frames and 0.5 s takes 32; at time scale 2 each frame counts 31.25 ms, so 1000 ms
  // also takes 32.
  const Case cases[] = {
      {"1000 ms", std::make_shared<CoroWait>(1000), 1.0F, 64},
      {"0.5 s", std::make_shared<CoroWait>(0.5F), 1.0F, 32},
      {"1000 ms at time scale 2", std::make_shared<CoroWait>(1000), 2.0F, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine().SetTimeScale(c.time_scale);
    bool resumed = false;
    // Multiple instances are allowed because the previous case's task may not have been swept yet.
    cm->StartCoroutine(Waiting(c.wait, &resumed), true);
    int frames = 0;
    // The frame limit turns a wait that never ends into a failed expectation instead of a hang.
    while (!resumed && frames < 200) {
      Step(1);
      ++frames;
    }
    EXPECT_EQ(frames, c.expected_frames);
  }
}

TEST_F(CoroutineManagerTest, ForceCompleteEndsTheWaitAtTheNextPoll) {
  // Ten seconds is 640 frames, so the six frames stepped here cannot finish the wait by
  // themselves.
  auto wait = std::make_shared<CoroWait>(10.0F);
  bool resumed = false;
  cm->StartCoroutine(Waiting(wait, &resumed), true);
  Step(5);
  EXPECT_FALSE(resumed);
  wait->ForceComplete();
  Step(1);
  EXPECT_TRUE(resumed);
}

}  // namespace
}  // namespace game
