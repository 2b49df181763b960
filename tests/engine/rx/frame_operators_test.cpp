// Frame-driven sources and operators on the manual clock, in exact frames: per-phase ticks,
// DelayFrame, SampleFrame, TimerFrame, Timer and Interval, and that disposing disconnects.
// Frames are numbered by the engine's frame count: Step(1) from a fresh engine runs frame 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/rx/rx.h"
#include "tests/engine/rx/recorder.h"
#include "tests/support/engine_fixture.h"

namespace eng::rx {
namespace {

using test::Recorder;

class FrameStreams : public ::testing::Test, public eng::test::EngineFixture {
 protected:
  // Inside a callback this is the frame being run; between steps it is the number of the frame
  // that runs next.
  int64_t Frame() { return static_cast<int64_t>(engine().time().frameCount); }
  // Counts the handlers of all three phases. Tests take the number before subscribing and compare
  // it later, so a connection left behind in any phase shows up.
  size_t FrameSlots() {
    return engine().onUpdate.Count() + engine().onFixedStep.Count() + engine().onLateUpdate.Count();
  }
};

// What arrived, and in which frame.
struct Arrival {
  int64_t value;
  int64_t frame;
  // The defaulted comparison is what lets EXPECT_EQ compare whole vectors of arrivals.
  bool operator==(const Arrival&) const = default;
};

TEST_F(FrameStreams, PhaseSourcesTickInFrameOrderWithTheFrameCountAndStopWhenDisposed) {
  std::vector<std::string> seen;
  const size_t slots = FrameSlots();
  CompositeDisposable subs;
  // Subscribed in the reverse of the order in which the phases run, so the expected F, U, L can
  // only come from the phases and not from the order of subscription.
  const std::vector<std::pair<const char*, Observable<int64_t>>> sources = {
      {"L", EveryLateUpdate()}, {"U", EveryUpdate()}, {"F", EveryFixedUpdate()}};
  for (const auto& [name, stream] : sources) {
    subs.Add(stream.Subscribe(
        [&seen, n = std::string(name)](const int64_t& f) { seen.push_back(n + std::to_string(f)); }));
  }
  Step(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"F0", "U0", "L0", "F1", "U1", "L1"}));
  subs.Dispose();
  EXPECT_EQ(FrameSlots(), slots);
  Step(1);
  EXPECT_EQ(seen.size(), 6U);
}

TEST_F(FrameStreams, DisposingFromInsideOnNextStopsAndDisconnects) {
  const size_t slots = FrameSlots();
  std::vector<int64_t> seen;
  Disposable d;
  // The value of frame 1 is recorded before the dispose. Step(4) goes on through frames 2 and 3,
  // which must add nothing.
  d = EveryUpdate().Subscribe([&](const int64_t& f) {
    seen.push_back(f);
    if (f == 1) { d->Dispose(); }
  });
  Step(4);
  EXPECT_EQ(seen, (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(FrameSlots(), slots);
}

TEST_F(FrameStreams, DelayFramePassesEachValueAndTheCompletionNFramesLater) {
  for (int n : {1, 2, 5}) {
    SCOPED_TRACE(n);
    // All rounds share one engine, so frames are counted from here. The first round runs 5 + 1 + 1
    // = 7 frames, and the second one starts at frame 7.
    const int64_t start = Frame();
    const size_t slots = FrameSlots();
    std::vector<Arrival> got;
    int64_t completed_in = -1;
    Subject<int64_t> pushed;
    pushed.AsObservable().DelayFrame(n).Subscribe([&](const int64_t& v) { got.push_back({v, Frame()}); });
    pushed.OnNext(-1);  // between frames: counts for the frame that runs next
    EveryUpdate().Take(3).DelayFrame(n).Subscribe(
        [&](const int64_t& v) {
          got.push_back({v, Frame()});
        },
        {}, [&] { completed_in = Frame(); });
    // With n = 2 and start = 7, the pushed -1 arrives in frame 9 and the ticks 7, 8 and 9 arrive
    // in frames 9, 10 and 11. The completion comes in frame 11 along with the last tick. The steps
    // run one frame past that.
    Step(n + 4);
    EXPECT_EQ(
        got,
        (std::vector<Arrival>{
            {-1, start + n}, {start, start + n}, {start + 1, start + 1 + n}, {start + 2, start + 2 + n}}));
    EXPECT_EQ(completed_in, start + 2 + n);
    pushed.OnCompleted();  // due in the update n frames after the frame that runs next
    Step(n);
    // The completion is still waiting after n frames, so the delay keeps its one handler. The next
    // frame delivers it and disconnects.
    EXPECT_EQ(FrameSlots(), slots + 1);
    Step(1);
    EXPECT_EQ(FrameSlots(), slots);
  }
}

TEST_F(FrameStreams, DelayFrameDisposedBeforeDueDeliversNothingAndErrorsPassAtOnce) {
  const size_t slots = FrameSlots();
  Subject<int> subject;
  Recorder<int> rec;
  Disposable d = subject.AsObservable().DelayFrame(3).Subscribe(rec.observer());
  subject.OnNext(1);
  // Two of the three frames pass before the dispose, and the steps after it run well past the
  // frame in which the value was due.
  Step(2);
  d->Dispose();
  Step(3);
  EXPECT_TRUE(rec->values.empty());
  EXPECT_EQ(FrameSlots(), slots);

  Subject<int> failing;
  Recorder<int> failed;
  failing.AsObservable().DelayFrame(3).Subscribe(failed.observer());
  failing.OnNext(1);
  // An error is not delayed. It overtakes the value 1 that is still waiting, and that value is
  // dropped, as the four further steps confirm.
  failing.OnError(std::make_exception_ptr(std::runtime_error("gone")));
  EXPECT_EQ(failed->errors, (std::vector<std::string>{"gone"}));
  Step(4);
  EXPECT_TRUE(failed->values.empty());
  EXPECT_EQ(FrameSlots(), slots);
}

TEST_F(FrameStreams, SampleFrameEmitsTheLatestNewValueEveryNthFrame) {
  Recorder<int64_t> fixed;
  Disposable d = EveryFixedUpdate().SampleFrame(3).Subscribe(fixed.observer());
  Step(9);
  // Nine steps run frames 0 to 8, and every third one samples: 2, 5 and 8. The tick of a frame is
  // already there when that frame is sampled.
  EXPECT_EQ(fixed->values, (std::vector<int64_t>{2, 5, 8}));
  d->Dispose();

  // No new value since the last sample: nothing is sent again.
  Subject<int> subject;
  std::vector<Arrival> got;
  subject.AsObservable().SampleFrame(2).Subscribe([&](const int& v) { got.push_back({v, Frame()}); });
  const int64_t start = Frame();
  // The 2 replaces the 1 before any sample is taken. Starting at frame 9, samples fall in frames
  // 10, 12 and 14: the first sends 2 and the others have nothing new.
  subject.OnNext(1);
  subject.OnNext(2);
  Step(6);
  EXPECT_EQ(got, (std::vector<Arrival>{{2, start + 1}}));
  subject.OnCompleted();
  EXPECT_EQ(engine().onUpdate.Count(), 0U);
}

TEST_F(FrameStreams, TimerFrameFiresOnceNFramesAfterTheSubscribingFrame) {
  // Subscribed between frames (the next frame counts) or from inside frame 2's update.
  struct Case {
    int frames;
    bool from_update;
    int64_t expected_frame;
  };
  // Zero and negative counts both fire in the next frame. From inside frame 2 a count of 1 means
  // frame 3, because the subscribing frame itself is not counted.
  for (const Case& c :
       {Case{0, false, 0}, Case{1, false, 1}, Case{3, false, 3}, Case{1, true, 3}, Case{-4, false, 0}}) {
    SCOPED_TRACE(testing::Message() << c.frames << (c.from_update ? " from update" : ""));
    // From here on sources connect to this newer engine. Frame() would read the fixture's own
    // engine, so the callback asks the fresh one for its frame count.
    eng::test::EngineFixture fresh;  // a fresh engine: frame counts start at 0
    std::vector<Arrival> got;
    int completed = 0;
    // Where and Take(1) pick the single tick of frame 2, and SelectMany subscribes to the timer
    // from within that tick.
    Observable<int64_t> timer =
        c.from_update
            ? EveryUpdate().Where([](int64_t f) { return f == 2; }).Take(1).SelectMany([c](int64_t) {
                return TimerFrame(c.frames);
              })
            : TimerFrame(c.frames);
    timer.Subscribe(
        [&](const int64_t& v) {
          got.push_back({v, static_cast<int64_t>(fresh.engine().time().frameCount)});
        },
        {}, [&] { ++completed; });
    fresh.Step(6);
    EXPECT_EQ(got, (std::vector<Arrival>{{0, c.expected_frame}}));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(fresh.engine().onUpdate.Count(), 0U);
  }
}

TEST_F(FrameStreams, TimerCountsGameTimeOrUnscaledTime) {
  struct Case {
    double seconds;
    float time_scale;
    bool real_time;
    int64_t expected_frame;  // time after frame k is (k + 1) / 60 s, times the scale
  };
  // One second at full scale is reached after 60 frames, so in frame 59. Half scale takes 120
  // frames, hence 119, unless real time is asked for. Zero, negative and NaN durations fire in the
  // first frame.
  for (const Case& c : {Case{1.0, 1.0F, false, 59}, Case{1.0, 0.5F, false, 119}, Case{1.0, 0.5F, true, 59},
                        Case{0.0, 1.0F, false, 0}, Case{-2.0, 1.0F, false, 0}, Case{NAN, 1.0F, false, 0}}) {
    SCOPED_TRACE(testing::Message() << c.seconds << " scale " << c.time_scale
                                    << (c.real_time ? " real" : ""));
    eng::test::EngineFixture fresh;
    fresh.engine().SetTimeScale(c.time_scale);
    std::vector<Arrival> got;
    Timer(c.seconds, c.real_time).Subscribe([&](const int64_t& v) {
      got.push_back({v, static_cast<int64_t>(fresh.engine().time().frameCount)});
    });
    // 130 frames cover the slowest case, frame 119, and leave room for a second firing to show.
    fresh.Step(130);
    EXPECT_EQ(got, (std::vector<Arrival>{{0, c.expected_frame}}));
    EXPECT_EQ(fresh.engine().onUpdate.Count(), 0U);
  }
}

TEST_F(FrameStreams, IntervalCountsUpEveryPeriod) {
  std::vector<Arrival> got;
  Disposable d = Interval(0.5).Subscribe([&](const int64_t& v) { got.push_back({v, Frame()}); });
  Step(91);
  // Half a second is 30 frames, so the periods end in frames 29, 59 and 89. The 91 steps stop at
  // frame 90, well before the fourth.
  EXPECT_EQ(got, (std::vector<Arrival>{{0, 29}, {1, 59}, {2, 89}}));
  d->Dispose();
  EXPECT_EQ(engine().onUpdate.Count(), 0U);
}

TEST_F(FrameStreams, ThrowingSubscriberIsLoggedAndTheFrameGoesOn) {
  int thrower_calls = 0;
  std::vector<int64_t> others;
  CompositeDisposable subs;
  // The thrower is connected first, so its exception comes ahead of the other subscriber in each
  // frame. It also stays subscribed after throwing: two frames give two calls and two log lines.
  subs.Add(EveryUpdate().Subscribe([&](const int64_t&) {
    ++thrower_calls;
    throw std::runtime_error("handler bug");
  }));
  subs.Add(EveryUpdate().Subscribe([&](const int64_t& f) { others.push_back(f); }));
  Step(2);
  EXPECT_EQ(thrower_calls, 2);
  EXPECT_EQ(others, (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(LogCount("handler bug"), 2);
  subs.Dispose();
}

TEST(FrameStreamsWithoutEngine, SubscribingFailsWithAClearError) {
  // An engine left over from another test would let these subscriptions succeed, so its absence is
  // checked first.
  ASSERT_EQ(Engine::Current(), nullptr);
  // Building the streams without an engine is fine. The failure comes at Subscribe(), as an error
  // of the stream that starts with the operator's name. SampleFrame reports it even on a source
  // that never emits.
  const std::vector<std::pair<const char*, Observable<int64_t>>> cases = {
      {"EveryUpdate", EveryUpdate()},
      {"EveryFixedUpdate", EveryFixedUpdate()},
      {"TimerFrame", TimerFrame(1)},
      {"Timer", Timer(1.0)},
      {"Interval", Interval(1.0)},
      {"DelayFrame", Return<int64_t>(1).DelayFrame(1)},
      {"SampleFrame", Never<int64_t>().SampleFrame(2)}};
  for (const auto& [name, stream] : cases) {
    SCOPED_TRACE(name);
    Recorder<int64_t> rec;
    stream.Subscribe(rec.observer());
    ASSERT_EQ(rec->errors.size(), 1U);
    EXPECT_NE(rec->errors[0].find(std::string(name) + " needs a running engine"), std::string::npos);
  }
}

TEST(FrameStreamsWithoutEngine, DisposingAfterTheEngineIsGoneIsHarmless) {
  Disposable d;
  {
    eng::test::EngineFixture fixture;
    // One step of a two frame delay leaves a value waiting when the fixture takes the engine down.
    // The handle outlives both, so Dispose() has no engine left to disconnect from.
    d = EveryUpdate().DelayFrame(2).Subscribe([](const int64_t&) {});
    fixture.Step(1);
  }
  EXPECT_NO_FATAL_FAILURE(d->Dispose());
}

}  // namespace
}  // namespace eng::rx
