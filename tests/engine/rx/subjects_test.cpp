// Subjects, replaying subjects and reactive properties: who gets which values, terminations
// for late subscribers, and subscribers that come and go while a value is being delivered.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/rx/rx.h"
#include "tests/engine/rx/recorder.h"

namespace eng::rx {
namespace {

using test::Recorder;

TEST(Subject, DeliversToCurrentSubscribersAndTerminatesLateOnesAtOnce) {
  Subject<int> subject;
  EXPECT_FALSE(subject.HasObservers());
  Recorder<int> early;
  // The returned handle is dropped here, yet early still receives 1 and 2: letting the handle go
  // does not end a subscription.
  subject.Subscribe(early.observer());
  subject.OnNext(1);
  Recorder<int> late;
  subject.Subscribe(late.observer());
  EXPECT_TRUE(subject.HasObservers());
  subject.OnNext(2);
  subject.OnCompleted();
  // A value sent after completion is ignored, so the 3 appears in neither list below.
  subject.OnNext(3);
  EXPECT_EQ(early->values, (std::vector<int>{1, 2}));
  EXPECT_EQ(late->values, (std::vector<int>{2}));
  EXPECT_EQ(early->completed, 1);
  // Termination also lets go of the observers, although neither early nor late was disposed.
  EXPECT_FALSE(subject.HasObservers());

  Recorder<int> after;
  // The ended subject answers inside Subscribe with the completion alone; 1 and 2 are not
  // replayed, unlike with ReplaySubject.
  subject.Subscribe(after.observer());
  EXPECT_EQ(after->completed, 1);
  EXPECT_TRUE(after->values.empty());
}

TEST(Subject, ErrorReachesCurrentAndLateSubscribers) {
  Subject<int> subject;
  Recorder<int> a;
  subject.Subscribe(a.observer());
  subject.OnError(std::make_exception_ptr(std::runtime_error("lost")));
  // The subject keeps the exception it ended with, so b gets the same text although it joins after
  // OnError.
  Recorder<int> b;
  subject.Subscribe(b.observer());
  EXPECT_EQ(a->errors, (std::vector<std::string>{"lost"}));
  EXPECT_EQ(b->errors, (std::vector<std::string>{"lost"}));
}

TEST(Subject, SubscribersChangedDuringDeliveryFollowTheNextValue) {
  Subject<int> subject;
  Recorder<int> joined;
  std::vector<int> first;
  Disposable victim;
  Disposable keep_joined;
  // This observer has to be subscribed before the victim. Delivery follows subscription order, so
  // it can dispose the victim while the value 1 is still on its way there. The victim handle is
  // assigned further down, before the first OnNext, because the callback dereferences it.
  subject.Subscribe([&](const int& v) {
    first.push_back(v);
    if (v == 1) {
      keep_joined = subject.Subscribe(joined.observer());  // joins from the next value on
      victim->Dispose();                                   // not reached yet: skipped
    }
  });
  std::vector<int> removed;
  victim = subject.Subscribe([&](const int& v) { removed.push_back(v); });
  subject.OnNext(1);
  // The second value shows both changes settled: joined gets 2 without having seen 1, and the
  // removed observer gets neither.
  subject.OnNext(2);
  EXPECT_EQ(first, (std::vector<int>{1, 2}));
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(joined->values, (std::vector<int>{2}));
}

TEST(ReplaySubject, LateSubscriberGetsKeptValuesThenTermination) {
  struct Case {
    size_t buffer;
    std::vector<int> replayed;
  };
  // Three values go into each buffer size. Size 2 drops the 1 and keeps {2, 3}, size 5 is not
  // filled and keeps all three, and size 0 keeps nothing but must still pass on the completion.
  for (const Case& c : {Case{1, {3}}, Case{2, {2, 3}}, Case{5, {1, 2, 3}}, Case{0, {}}}) {
    SCOPED_TRACE(c.buffer);
    ReplaySubject<int> subject(c.buffer);
    for (int v : {1, 2, 3}) { subject.OnNext(v); }
    Recorder<int> before_end;
    subject.Subscribe(before_end.observer());
    // No OnNext follows the subscription, so these values can come only from the replay inside
    // Subscribe.
    EXPECT_EQ(before_end->values, c.replayed);
    EXPECT_EQ(before_end->completed, 0);
    subject.OnCompleted();
    Recorder<int> after_end;
    subject.Subscribe(after_end.observer());
    EXPECT_EQ(after_end->values, c.replayed);
    EXPECT_EQ(after_end->completed, 1);
  }
}

TEST(ReplaySubject, DefaultKeepsOneValueAndReplaysAnError) {
  // With no size given, "b" pushes out "a". The error does not clear the buffer, so a late
  // subscriber gets both "b" and the error.
  ReplaySubject<std::string> subject;
  subject.OnNext("a");
  subject.OnNext("b");
  subject.OnError(std::make_exception_ptr(std::runtime_error("load failed")));
  Recorder<std::string> rec;
  subject.Subscribe(rec.observer());
  EXPECT_EQ(rec->values, (std::vector<std::string>{"b"}));
  EXPECT_EQ(rec->errors, (std::vector<std::string>{"load failed"}));
}

TEST(ReplaySubject, StreamKeepsTheStateAliveAfterTheSubjectIsGone) {
  Observable<int> stream;
  {
    // The subject dies with this scope, before anyone subscribes, so the stream itself has to hold
    // the buffered 7 and the completion.
    ReplaySubject<int> subject;
    subject.OnNext(7);
    subject.OnCompleted();
    stream = subject.AsObservable();
  }
  Recorder<int> rec;
  stream.Subscribe(rec.observer());
  EXPECT_EQ(rec->values, (std::vector<int>{7}));
  EXPECT_EQ(rec->completed, 1);
}

TEST(ReactiveProperty, GivesTheCurrentValueFirstThenOnlyChanges) {
  ReactiveProperty<int> hp(10);
  Recorder<int> rec;
  Disposable d = hp.AsObservable().Subscribe(rec.observer());
  hp.SetValue(10);  // unchanged: no notification
  hp.SetValue(8);
  // Equal to the current value, but the forced call skips the comparison; this is the second 8 in
  // the list.
  hp.SetValueAndForceNotify(8);
  EXPECT_EQ(hp.Value(), 8);
  EXPECT_EQ(rec->values, (std::vector<int>{10, 8, 8}));

  Recorder<int> late;
  hp.AsObservable().Subscribe(late.observer());
  EXPECT_EQ(late->values, (std::vector<int>{8}));
  // Disposing d detaches rec alone: it stays at three values while late still receives the 3.
  d->Dispose();
  hp.SetValue(3);
  EXPECT_EQ(rec->values.size(), 3U);
  EXPECT_EQ(late->values, (std::vector<int>{8, 3}));
}

TEST(ReactiveProperty, SubscriberTakingOnlyTheCurrentValueLeavesNoObserver) {
  ReactiveProperty<std::string> name("ada");
  Recorder<std::string> rec;
  // The current value arrives while Subscribe is still running, so First ends before the caller
  // has a handle. The property must still drop the observer, which the HasObservers check
  // confirms.
  name.AsObservable().First().Subscribe(rec.observer());
  name.SetValue("bob");
  EXPECT_EQ(rec->values, (std::vector<std::string>{"ada"}));
  EXPECT_EQ(rec->completed, 1);
  EXPECT_FALSE(name.HasObservers());
}

TEST(ReactiveProperty, ChangeMadeByASubscriberReachesEveryone) {
  ReactiveProperty<int> level(0);
  std::vector<int> seen;
  // The subscription delivers the current 0 at once, which is why seen starts with it. Recording v
  // before reacting puts 1 ahead of 2, and the test for 1 keeps the nested SetValue from repeating
  // itself.
  level.Subscribe([&](const int& v) {
    seen.push_back(v);
    if (v == 1) {
      level.SetValue(2);  // a clamp-like reaction
    }
  });
  level.SetValue(1);
  EXPECT_EQ(level.Value(), 2);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace eng::rx
