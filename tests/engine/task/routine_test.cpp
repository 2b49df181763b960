// Routines and the runner: stepping per frame, waits, nested routines, names, starts and stops
// from inside a pass, exceptions at the step boundary, and routines ending with their object.
#include "engine/task/routine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/task/routine_runner.h"
#include "tests/support/engine_fixture.h"

namespace task_test {

using Trace = std::vector<std::string>;

// Polled once per frame; keeps the routine waiting for `polls_left` polls.
struct CountWait : eng::IWait {
  explicit CountWait(int polls_left, int* polls = nullptr) : left(polls_left), counter(polls) {}
  bool keepWaiting() override {
    if (counter != nullptr) { ++*counter; }
    return left-- > 0;
  }
  int left;
  int* counter;
};

// Clears its flag when the routine frame holding it is destroyed.
struct Alive {
  explicit Alive(bool* flag) : flag_(flag) { *flag_ = true; }
  Alive(const Alive&) = delete;
  Alive& operator=(const Alive&) = delete;
  ~Alive() { *flag_ = false; }
  bool* flag_;
};

// `steps` steps, recording "tag<i>" in each; yields between them.
eng::Routine Ticker(Trace* trace, std::string tag, int steps) {
  for (int i = 0; i < steps; ++i) {
    trace->push_back(tag + std::to_string(i));
    if (i + 1 < steps) { co_yield nullptr; }
  }
}

eng::Routine Guarded(Trace* trace, std::string tag, bool* alive) {
  Alive guard(alive);
  for (int i = 0;; ++i) {
    trace->push_back(tag + std::to_string(i));
    co_yield nullptr;
  }
}

eng::Routine Instant(Trace* trace) {
  trace->push_back("i");
  co_return;
}

eng::Routine Child(Trace* trace) {
  trace->push_back("c0");
  co_yield nullptr;
  trace->push_back("c1");
  co_yield std::make_shared<CountWait>(1);
  trace->push_back("c2");
}

eng::Routine Parent(Trace* trace) {
  trace->push_back("p0");
  co_yield Child(trace);
  trace->push_back("p1");
  co_yield Instant(trace);  // ends in its first step: the parent goes on in the same step
  co_yield eng::Routine{};  // an empty routine as well
  trace->push_back("p2");
  co_yield nullptr;
  trace->push_back("p3");
}

eng::Routine Thrower(Trace* trace, bool* alive, int throw_at_step) {
  Alive guard(alive);
  for (int i = 0;; ++i) {
    if (i == throw_at_step) { throw std::runtime_error("step failed"); }
    trace->push_back("t" + std::to_string(i));
    co_yield nullptr;
  }
}

eng::Routine ParentOfThrower(Trace* trace, bool* alive) {
  co_yield Thrower(trace, alive, 1);
  trace->push_back("never");
}

struct ThrowingWait : eng::IWait {
  bool keepWaiting() override { throw std::runtime_error("wait failed"); }
};

eng::Routine WaitsOnThrowingWait(Trace* trace) {
  trace->push_back("w0");
  co_yield std::make_shared<ThrowingWait>();
  trace->push_back("never");
}

struct Holder {
  eng::Routine Run() { co_return; }
};

}  // namespace task_test

namespace {

using namespace task_test;

// Members are public: the routines under test reach the fixture through a pointer.
class RunnerTest : public ::testing::Test, public eng::test::EngineFixture {
 public:
  void SetUp() override {
    object_ = world().Create("Runner");
    runner_ = object_->AddComponent<eng::RoutineRunner>();
  }
  // What one more frame adds to the trace.
  Trace Frame() {
    const size_t before = trace_.size();
    Step();
    return Trace(trace_.begin() + static_cast<std::ptrdiff_t>(before), trace_.end());
  }

  eng::GameObject* object_ = nullptr;
  eng::RoutineRunner* runner_ = nullptr;
  Trace trace_;
};

TEST_F(RunnerTest, FirstStepAtStartThenOneStepPerFrameInStartOrder) {
  const auto a = runner_->StartCoroutine(Ticker(&trace_, "a", 3));
  const auto b = runner_->StartCoroutine(Ticker(&trace_, "b", 2));
  EXPECT_EQ(trace_, (Trace{"a0", "b0"}));
  EXPECT_FALSE(a.IsNull());
  EXPECT_FALSE(a == b);
  EXPECT_EQ(runner_->RunningCount(), 2u);

  EXPECT_EQ(Frame(), (Trace{"a1", "b1"}));
  EXPECT_TRUE(runner_->IsRunning(a));
  EXPECT_FALSE(runner_->IsRunning(b));  // its last step ran
  EXPECT_EQ(Frame(), (Trace{"a2"}));
  EXPECT_EQ(runner_->RunningCount(), 0u);
  EXPECT_EQ(Frame(), Trace{});

  // one step only: done within StartCoroutine; an empty routine is refused with a null handle
  EXPECT_FALSE(runner_->IsRunning(runner_->StartCoroutine(Ticker(&trace_, "x", 1))));
  EXPECT_TRUE(runner_->StartCoroutine(eng::Routine{}).IsNull());
  EXPECT_FALSE(runner_->IsRunning(eng::RoutineHandle{}));
}

TEST_F(RunnerTest, WaitIsPolledOncePerFrameUntilItLetsGo) {
  for (int keep : {0, 1, 3}) {
    int polls = 0;
    trace_.clear();
    runner_->StartCoroutine([](Trace* trace, int keep_polls, int* counter) -> eng::Routine {
      trace->push_back("before");
      co_yield std::make_shared<CountWait>(keep_polls, counter);
      trace->push_back("after");
      co_yield std::shared_ptr<eng::IWait>();  // a null wait: next frame
      trace->push_back("end");
    }(&trace_, keep, &polls));
    int frames_to_after = 0;
    while (trace_.size() < 2 && frames_to_after < 10) {
      Frame();
      ++frames_to_after;
    }
    EXPECT_EQ(frames_to_after, keep + 1) << "keep " << keep;
    EXPECT_EQ(polls, keep + 1) << "keep " << keep;
    EXPECT_EQ(Frame(), Trace{"end"});
    EXPECT_EQ(polls, keep + 1) << "not polled again after it let go";
  }
}

TEST_F(RunnerTest, NestedRoutineRunsToItsEndAndParentResumesInThatFrame) {
  runner_->StartCoroutine(Parent(&trace_));
  EXPECT_EQ(trace_, (Trace{"p0", "c0"}));  // the child's first step runs at the yield
  const std::vector<Trace> per_frame = {
      {"c1"},                   // child yields its wait
      {},                       // wait keeps it
      {"c2", "p1", "i", "p2"},  // child ends; parent, instant child and empty routine in one step
      {"p3"},
      {},
  };
  for (size_t f = 0; f < per_frame.size(); ++f) { EXPECT_EQ(Frame(), per_frame[f]) << "frame " << f + 1; }
  EXPECT_EQ(runner_->RunningCount(), 0u);
}

TEST_F(RunnerTest, StartsAndStopsDuringThePass) {
  bool self_alive = false;
  bool later_alive = false;
  eng::RoutineHandle self;
  eng::RoutineHandle later;
  runner_->StartCoroutine([](RunnerTest* t, eng::RoutineHandle* later_handle) -> eng::Routine {
    t->trace_.push_back("a0");
    co_yield nullptr;
    t->trace_.push_back("a1");
    t->runner_->StartCoroutine(Ticker(&t->trace_, "n", 2));  // runs its first step at once
    t->runner_->StopCoroutine(*later_handle);                // later is not stepped this pass
    co_yield nullptr;
    t->trace_.push_back("a2");
  }(this, &later));
  self = runner_->StartCoroutine([](RunnerTest* t, eng::RoutineHandle* me, bool* alive) -> eng::Routine {
    Alive guard(alive);
    t->trace_.push_back("s0");
    co_yield nullptr;  // its handle is known from here on
    for (;;) {
      t->trace_.push_back("s1");
      t->runner_->StopCoroutine(*me);  // its own frame is freed once this step returns
      co_yield nullptr;
    }
  }(this, &self, &self_alive));
  later = runner_->StartCoroutine(Guarded(&trace_, "l", &later_alive));
  EXPECT_EQ(trace_, (Trace{"a0", "s0", "l0"}));

  EXPECT_EQ(Frame(), (Trace{"a1", "n0", "s1"}));
  EXPECT_FALSE(self_alive);
  EXPECT_FALSE(runner_->IsRunning(self));
  EXPECT_FALSE(later_alive);
  EXPECT_FALSE(runner_->IsRunning(later));
  EXPECT_EQ(Frame(), (Trace{"a2", "n1"}));  // the routine started in the pass steps next frame
  EXPECT_EQ(runner_->RunningCount(), 0u);
}

TEST_F(RunnerTest, StopAllFromInsideAStepEndsEveryRoutineAfterThatStep) {
  bool first_alive = false;
  bool second_alive = false;
  runner_->StartCoroutine([](RunnerTest* t, bool* alive) -> eng::Routine {
    Alive guard(alive);
    t->trace_.push_back("x0");
    co_yield nullptr;
    t->trace_.push_back("x1");
    t->runner_->StopAllCoroutines();
    t->trace_.push_back("x1 still running");
    co_yield nullptr;
    t->trace_.push_back("never");
  }(this, &first_alive));
  runner_->StartCoroutine(Guarded(&trace_, "g", &second_alive));
  EXPECT_EQ(Frame(), (Trace{"x1", "x1 still running"}));
  EXPECT_FALSE(first_alive);
  EXPECT_FALSE(second_alive);
  EXPECT_EQ(runner_->RunningCount(), 0u);
  EXPECT_EQ(Frame(), Trace{});
}

TEST_F(RunnerTest, ExceptionEndsOnlyThatRoutineAndIsLoggedWithItsName) {
  struct Case {
    const char* what;
    std::function<eng::Routine(Trace*, bool*)> make;
    std::string routine_name;
    std::string message;
  };
  const Case cases[] = {
      {"first step", [](Trace* t, bool* a) { return Thrower(t, a, 0); }, "Thrower", "step failed"},
      {"later step", [](Trace* t, bool* a) { return Thrower(t, a, 2); }, "Thrower", "step failed"},
      {"nested child", [](Trace* t, bool* a) { return ParentOfThrower(t, a); }, "ParentOfThrower",
       "step failed"},
      {"wait",
       [](Trace* t, bool* a) {
         *a = false;
         return WaitsOnThrowingWait(t);
       },
       "WaitsOnThrowingWait", "wait failed"},
  };
  for (const Case& c : cases) {
    trace_.clear();
    ClearLog();
    bool alive = false;
    bool other_alive = false;
    const auto failing = runner_->StartCoroutine(c.make(&trace_, &alive));
    const auto other = runner_->StartCoroutine(Guarded(&trace_, "o", &other_alive));
    for (int f = 0; f < 4; ++f) { Frame(); }
    EXPECT_FALSE(runner_->IsRunning(failing)) << c.what;
    EXPECT_FALSE(alive) << c.what << ": the failed routine's frame was freed";
    EXPECT_TRUE(runner_->IsRunning(other)) << c.what;
    EXPECT_EQ(trace_.back(), "o4") << c.what << ": the other routine kept its pace";
    const auto logs = LogLines();
    ASSERT_EQ(logs.size(), 1u) << c.what;
    EXPECT_EQ(logs[0].kind, eng::log::LogKind::Exception) << c.what;
    EXPECT_NE(logs[0].text.find(c.routine_name), std::string::npos) << logs[0].text;
    EXPECT_NE(logs[0].text.find(c.message), std::string::npos) << logs[0].text;
    EXPECT_NE(logs[0].text.find("\"Runner\""), std::string::npos) << logs[0].text;
    runner_->StopAllCoroutines();  // while the flags the routines point at still exist
  }
}

TEST_F(RunnerTest, RoutinesEndWithTheirObjectOrRunner) {
  for (bool destroy_object : {true, false}) {
    eng::GameObject* obj = world().Create("Holder");
    auto* runner = obj->AddComponent<eng::RoutineRunner>();
    bool alive = false;
    trace_.clear();
    runner->StartCoroutine(Guarded(&trace_, "r", &alive));
    Frame();
    if (destroy_object) {
      eng::GameObject::Destroy(obj);
    } else {
      eng::GameObject::DestroyComponent(runner);
    }
    Frame();  // destroyed at the end of this frame
    EXPECT_FALSE(alive) << (destroy_object ? "object" : "component");
    const size_t steps = trace_.size();
    Frame();
    EXPECT_EQ(trace_.size(), steps);
  }
}

TEST(Routine, MoveNextDoneAndExceptionsWithoutARunner) {
  Trace trace;
  eng::Routine r = Ticker(&trace, "t", 2);
  EXPECT_FALSE(r.Done());
  EXPECT_TRUE(trace.empty());  // nothing runs before the first step
  EXPECT_TRUE(r.MoveNext());
  EXPECT_FALSE(r.MoveNext());
  EXPECT_TRUE(r.Done());
  EXPECT_FALSE(r.MoveNext());
  EXPECT_EQ(trace, (Trace{"t0", "t1"}));

  eng::Routine moved = std::move(r);
  EXPECT_TRUE(moved.Done());
  EXPECT_TRUE(r.IsEmpty());  // NOLINT(bugprone-use-after-move): the moved-from state is defined

  bool alive = false;
  eng::Routine failing = Thrower(&trace, &alive, 1);
  EXPECT_TRUE(failing.MoveNext());
  EXPECT_THROW(failing.MoveNext(), std::runtime_error);
  EXPECT_TRUE(failing.Done());
  EXPECT_FALSE(failing.MoveNext());

  {
    eng::Routine unfinished = Guarded(&trace, "g", &alive);
    unfinished.MoveNext();
    EXPECT_TRUE(alive);
  }
  EXPECT_FALSE(alive);  // dropping a suspended routine runs its locals' destructors

  eng::Routine waiting = Parent(&trace);
  waiting.MoveNext();
  EXPECT_EQ(waiting.CurrentWait(), nullptr);
  waiting.MoveNext();
  EXPECT_NE(dynamic_cast<CountWait*>(waiting.CurrentWait()), nullptr) << "the nested child's wait";
}

TEST(Routine, NameIsTheCoroutineFunction) {
  Trace trace;
  Holder holder;
  const struct {
    eng::Routine routine;
    std::string part;
  } cases[] = {
      {Ticker(&trace, "t", 1), "task_test::Ticker("},
      {holder.Run(), "task_test::Holder::Run()"},
      // A lambda is named after the function it is written in (each compiler spells the rest
      // its own way: "::<lambda()>", "::(anonymous class)::operator()() const").
      {[]() -> eng::Routine { co_return; }(), "NameIsTheCoroutineFunction_Test::TestBody()::"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(c.routine.Name().find(c.part), std::string::npos) << c.routine.Name();
  }
  EXPECT_EQ(eng::Routine{}.Name(), "");
  EXPECT_EQ(Ticker(&trace, "a", 1).Name(), Ticker(&trace, "b", 2).Name()) << "one name per function";
}

}  // namespace
