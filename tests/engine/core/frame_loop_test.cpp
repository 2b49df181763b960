// The frame loop: order of hooks and signals in a frame, the manual clock's time and fixed
// steps, time scale, application pause and quit, the current-engine stack, input edges and
// the seeded generator.
#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "tests/engine/core/recorder.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

// Steps an engine frame by frame on a manual clock and checks what each frame did. Signal
// callbacks and Recorder components write into one journal, so their order relative to each other
// can be compared. A test connects its callbacks and adds its components first, then calls Step,
// then reads time, journal, log or input. JournalHolder is listed before EngineFixture because
// bases are destroyed in reverse order: the journal must outlive the engine, whose teardown still
// runs hooks that write to it.
class FrameLoop : public ::testing::Test, public JournalHolder, public EngineFixture {
 protected:
  int fixed_steps_ = 0;
  // Counts only the steps that run after this call, so call it before the first Step. A second
  // call would connect a second callback and count each step twice.
  void CountFixedSteps() {
    engine().onFixedStep.Connect([this] { ++fixed_steps_; });
  }
};

TEST_F(FrameLoop, HooksAndSignalsRunInFrameOrder) {
  Engine& e = engine();
  e.onPreFixedStep.Connect([this] { journal_.push_back("onPreFixedStep"); });
  e.onFixedStep.Connect([this] { journal_.push_back("onFixedStep"); });
  e.onUpdate.Connect([this] { journal_.push_back("onUpdate"); });
  e.onPostUpdate.Connect([this] { journal_.push_back("onPostUpdate"); });
  e.onLateUpdate.Connect([this] { journal_.push_back("onLateUpdate"); });
  e.onRender.Connect([this] { journal_.push_back("onRender"); });
  e.onEndOfFrame.Connect([this] { journal_.push_back("onEndOfFrame"); });
  GameObject* go = world().Create("go");
  auto* rec = go->AddComponent<Recorder>(&journal_, "c");
  // Destroying the object in LateUpdate puts its OnDisable and OnDestroy into the same frame's
  // journal, which shows that they run after onEndOfFrame.
  rec->On("LateUpdate", [go] { GameObject::Destroy(go); });
  // Drops the Awake and OnEnable entries that AddComponent has already written, so the expected
  // list begins at Start.
  journal_.clear();
  Step();
  // Each signal comes after the component hook of its stage, except onPreFixedStep, which precedes
  // FixedUpdate.
  EXPECT_EQ(journal_, (Journal{"c.Start", "onPreFixedStep", "c.FixedUpdate", "onFixedStep", "c.Update",
                               "onUpdate", "onPostUpdate", "c.LateUpdate", "onLateUpdate", "onRender",
                               "onEndOfFrame", "c.OnDisable", "c.OnDestroy"}));
  EXPECT_EQ(e.time().frameCount, 1U);
}

TEST_F(FrameLoop, ThrowingSignalCallbackIsLoggedAndTheOthersRun) {
  int after = 0;
  engine().onUpdate.Connect([] { throw std::runtime_error("stream failed"); });
  engine().onUpdate.Connect([&] { ++after; });
  engine().onLateUpdate.Connect([&] { ++after; });
  Step(2);
  // Two counters over two frames make 4. One sits on the same signal behind the thrower, the other
  // on a later signal, so the throw stops neither.
  EXPECT_EQ(after, 4);
  // One line per frame: the throwing callback stays connected and is called again.
  EXPECT_EQ(LogCount("stream failed"), 2);
  EXPECT_TRUE(LogContains("onUpdate"));
}

TEST_F(FrameLoop, ManualClockStepsExactlyOneSixtiethWithOneFixedStepPerFrame) {
  CountFixedSteps();
  // Starting at -1 makes the test fail if a callback never ran.
  float update_delta = -1.0F;
  float fixed_delta = -1.0F;
  bool in_fixed = false;
  engine().onUpdate.Connect([&] { update_delta = engine().time().deltaTime; });
  engine().onFixedStep.Connect([&] {
    fixed_delta = engine().time().deltaTime;
    in_fixed = engine().time().inFixedStep;
  });
  Step();
  EXPECT_FLOAT_EQ(update_delta, 1.0F / 60.0F);
  EXPECT_FLOAT_EQ(fixed_delta, 1.0F / 60.0F);
  EXPECT_TRUE(in_fixed);
  // The flag is up only while the fixed step runs and is down again once the frame is over.
  EXPECT_FALSE(engine().time().inFixedStep);

  const int frames = 100000;  // about half an hour of play: no drift, no missed or doubled step
  // One frame has already run above, which makes 100000 in total.
  Step(frames - 1);
  const Time& t = engine().time();
  EXPECT_EQ(fixed_steps_, frames);
  EXPECT_EQ(t.frameCount, static_cast<uint64_t>(frames));
  // 100000 / 60 is about 1666.67 seconds. A float near that value moves in steps of about 0.0001,
  // so this tolerance needs the time kept in double precision.
  EXPECT_NEAR(t.time, frames / 60.0, 1e-6);
  EXPECT_NEAR(t.unscaledTime, frames / 60.0, 1e-6);
  EXPECT_NEAR(t.fixedTime, t.time, 1e-3);
  EXPECT_NEAR(t.realtimeSinceStartup, frames / 60.0, 1e-6);
}

TEST_F(FrameLoop, TimeScaleScalesGameTimeAndFixedStepsButNotUnscaledTime) {
  struct Case {
    float scale;
    int frames;
    int want_steps;
  };
  // At scale 0.5, 60 frames give half a second of game time and so 30 steps. At 0.25, 10 frames
  // are worth 2.5 steps and only the 2 whole ones run. A negative scale counts as 0.
  const Case cases[] = {{1.0F, 60, 60}, {0.5F, 60, 30}, {2.0F, 60, 120},
                        {0.0F, 60, 0},  {0.25F, 10, 2}, {-3.0F, 5, 0}};
  for (const Case& c : cases) {
    // A new engine per case starts time and step count from zero. It is current until the end of
    // the iteration, when the fixture's own engine takes over again.
    EngineFixture fx;
    int steps = 0;
    fx.engine().onFixedStep.Connect([&] { ++steps; });
    fx.engine().SetTimeScale(c.scale);
    fx.Step(c.frames);
    const float scale = std::max(0.0F, c.scale);
    const Time& t = fx.engine().time();
    EXPECT_EQ(steps, c.want_steps) << "scale " << c.scale;
    EXPECT_NEAR(t.time, c.frames / 60.0 * scale, 1e-6) << "scale " << c.scale;
    EXPECT_FLOAT_EQ(t.deltaTime, scale / 60.0F) << "scale " << c.scale;
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime, 1.0F / 60.0F) << "scale " << c.scale;
    EXPECT_NEAR(t.unscaledTime, c.frames / 60.0, 1e-6) << "scale " << c.scale;
  }
}

TEST_F(FrameLoop, LongFrameRunsCatchUpStepsUpToTheCap) {
  CountFixedSteps();
  // Advance adds to the 1/60 that Step itself puts on the clock: 3 + 1 = 4 steps.
  engine().manualClock()->Advance(3.0 / 60.0);  // this frame lasts four steps
  Step();
  EXPECT_EQ(fixed_steps_, 4);
  engine().manualClock()->Advance(100.0);  // a stall: capped, and the backlog dropped
  Step();
  EXPECT_EQ(fixed_steps_, 4 + EngineOptions{}.max_fixed_steps_per_frame);
  Step();
  // The 100 seconds were worth about 6000 steps. Had the rest been kept, this frame would hit the
  // cap again instead of running one step.
  EXPECT_EQ(fixed_steps_, 5 + EngineOptions{}.max_fixed_steps_per_frame);
}

TEST_F(FrameLoop, PauseFreezesGameTimeAndFixedStepsWhileUpdateGoesOn) {
  CountFixedSteps();
  std::vector<bool> signal_values;
  engine().onApplicationPause.Connect([&](bool p) { signal_values.push_back(p); });
  world().Create("go")->AddComponent<Recorder>(&journal_, "c");
  Step(3);
  const double time_before = engine().time().time;
  const double unscaled_before = engine().time().unscaledTime;
  journal_.clear();

  engine().SetApplicationPaused(true);
  engine().SetApplicationPaused(true);  // no change: nothing raised
  EXPECT_TRUE(engine().IsApplicationPaused());
  Step(5);
  EXPECT_EQ(fixed_steps_, 3);
  // Compared exactly, without a tolerance: a paused frame must leave the game time untouched.
  EXPECT_EQ(engine().time().time, time_before);
  EXPECT_EQ(engine().time().deltaTime, 0.0F);
  EXPECT_GT(engine().time().unscaledTime, unscaled_before) << "unscaled time is not game time";
  EXPECT_EQ(Only(journal_, "c.Update").size(), 5U) << "Update still runs, with deltaTime 0";
  EXPECT_TRUE(Only(journal_, "c.FixedUpdate").empty());

  engine().SetApplicationPaused(false);
  Step();
  EXPECT_EQ(fixed_steps_, 4) << "no backlog from the pause";
  EXPECT_NEAR(engine().time().time, time_before + 1.0 / 60.0, 1e-9);
  EXPECT_EQ(signal_values, (std::vector<bool>{true, false}));
  EXPECT_EQ(Only(journal_, "c.Pause"), (Journal{"c.Pause(true)", "c.Pause(false)"}));
}

TEST_F(FrameLoop, QuitIsRaisedOnceAndEndsRunFrames) {
  int quit_signals = 0;
  engine().onApplicationQuit.Connect([&] { ++quit_signals; });
  // The count goes up after Update, so it reads 2 during the third frame. Quit is asked there, and
  // the count ends at 3.
  world().Create("go")->AddComponent<Recorder>(&journal_, "c")->On("Update", [this] {
    if (engine().time().frameCount == 2) { engine().Quit(); }
  });
  engine().RunFrames(100);
  EXPECT_TRUE(engine().QuitRequested());
  EXPECT_EQ(engine().time().frameCount, 3U) << "the frame that asked finishes";
  // A second request raises neither the signal nor the component hook again.
  engine().Quit();
  EXPECT_EQ(quit_signals, 1);
  EXPECT_EQ(Only(journal_, "c.Quit").size(), 1U);
  EXPECT_FALSE(RunUntil([] { return false; }, 10)) << "no frames after a quit";
  EXPECT_EQ(engine().time().frameCount, 3U);
}

TEST_F(FrameLoop, RunUntilChecksBeforeAndAfterEachFrame) {
  // With a budget of no frames this can only pass if the predicate is tried before the first step.
  EXPECT_TRUE(RunUntil([] { return true; }, 0));
  EXPECT_EQ(engine().time().frameCount, 0U);
  // Stops at the frame where the predicate turns true and leaves the other 3 of the 10 unused.
  EXPECT_TRUE(RunUntil([this] { return engine().time().frameCount == 7; }, 10));
  EXPECT_EQ(engine().time().frameCount, 7U);
  // Uses up its whole budget: 7 + 5 = 12 frames.
  EXPECT_FALSE(RunUntil([] { return false; }, 5));
  EXPECT_EQ(engine().time().frameCount, 12U);
}

TEST_F(FrameLoop, EnginesStackAsCurrentAndRestoreInAnyOrder) {
  Engine* outer = &engine();
  auto a = std::make_unique<Engine>();
  auto b = std::make_unique<Engine>();
  EXPECT_EQ(Engine::Current(), b.get());
  a.reset();  // not the newest: the newest stays current
  EXPECT_EQ(Engine::Current(), b.get());
  // The engine below b was a, which is already gone, so the outer one must become current.
  b.reset();
  EXPECT_EQ(Engine::Current(), outer);
  EXPECT_EQ(&Engine::Get(), outer);
}

TEST_F(FrameLoop, TouchesShowAsEdgesOnTheNextFrame) {
  const Input& in = engine().input();
  TouchDown(100, 200);
  EXPECT_FALSE(in.GetMouseButton(0)) << "written between frames, read from the next one";
  Step();
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButton(0));
  EXPECT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.mousePosition(), glm::vec2(100, 200));
  TouchMove(120, 220);
  Step();
  EXPECT_FALSE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButton(0));
  EXPECT_EQ(in.mousePosition(), glm::vec2(120, 220));
  TouchUp();
  Step();
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  EXPECT_FALSE(in.GetMouseButton(0));
  EXPECT_EQ(in.touchCount(), 0);
  // An edge lasts one frame, so the release is no longer reported after this step.
  Step();
  EXPECT_FALSE(in.GetMouseButtonUp(0));

  // A tap shorter than a frame still shows both edges.
  TouchDown(5, 5);
  // Press and release both arrive before one Step, so that frame reports both edges while the
  // button already reads as not held.
  TouchUp();
  Step();
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  EXPECT_FALSE(in.GetMouseButton(0));
  EXPECT_FALSE(in.GetMouseButtonDown(1)) << "only the primary button exists";
}

TEST_F(FrameLoop, RandomIsSeededFromTheOptions) {
  EngineOptions opts;
  opts.seed = 7;
  EngineFixture a(opts);
  std::vector<int> first;
  for (int i = 0; i < 8; ++i) { first.push_back(a.engine().random().Range(0, 1000)); }
  // The first engine is still alive here, so equal sequences also show that each engine draws from
  // its own generator.
  EngineFixture b(opts);
  std::vector<int> second;
  for (int i = 0; i < 8; ++i) { second.push_back(b.engine().random().Range(0, 1000)); }
  EXPECT_EQ(first, second);
  opts.seed = 8;
  EngineFixture c(opts);
  std::vector<int> third;
  for (int i = 0; i < 8; ++i) { third.push_back(c.engine().random().Range(0, 1000)); }
  // A single draw could match by chance; eight equal draws in a row from about a thousand values
  // practically cannot.
  EXPECT_NE(first, third);
}

}  // namespace
}  // namespace eng::test
