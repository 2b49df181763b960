// Operators and combinators: cold subscription, per-value operators and their failures, Take
// on synchronous and hot sources, Merge, SelectMany completion, Amb's choice, Share's counting.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/rx/rx.h"
#include "tests/engine/rx/recorder.h"

namespace eng::rx {
namespace {

using test::ProbeSource;
using test::Recorder;

// The recorder keeps the text of an exception, so tests compare errors by this string.
Error Fail(const char* text) { return std::make_exception_ptr(std::runtime_error(text)); }

// A synchronous source of 1..n.
Observable<int> Range(int n) {
  // The loop does not look at whether anyone still listens: it emits all n values and then
  // completes, even after a Take further down has ended. Dropping the rest is up to the
  // subscription. Nothing is held, so there is no handle to return.
  return Observable<int>([n](Observer<int> o) -> Disposable {
    for (int i = 1; i <= n; ++i) { o.on_next(i); }
    o.on_completed();
    return nullptr;
  });
}

TEST(Observable, IsColdEachSubscriptionRunsTheSourceAnew) {
  int runs = 0;
  // Every subscription raises the counter and gets the new number, so values 1 and 2 prove two
  // separate runs.
  Observable<int> s([&runs](Observer<int> o) -> Disposable {
    o.on_next(++runs);
    o.on_completed();
    return nullptr;
  });
  Recorder<int> a;
  Recorder<int> b;
  s.Subscribe(a.observer());
  s.Subscribe(b.observer());
  EXPECT_EQ(a->values, (std::vector<int>{1}));
  EXPECT_EQ(b->values, (std::vector<int>{2}));
}

TEST(Observable, SimpleSourcesDeliverWhatTheyPromise) {
  Recorder<int> ret;
  Return(5).Subscribe(ret.observer());
  EXPECT_EQ(ret->values, (std::vector<int>{5}));
  EXPECT_EQ(ret->completed, 1);
  Recorder<int> empty;
  Empty<int>().Subscribe(empty.observer());
  EXPECT_TRUE(empty->values.empty());
  EXPECT_EQ(empty->completed, 1);
  Recorder<int> thrown;
  Throw<int>(Fail("nope")).Subscribe(thrown.observer());
  EXPECT_EQ(thrown->errors, (std::vector<std::string>{"nope"}));
  Recorder<int> never;
  Never<int>().Subscribe(never.observer());
  // Neither a completion nor an error may have arrived.
  EXPECT_FALSE(never->Ended());
}

TEST(Operators, SelectWhereDoChain) {
  std::vector<int> side;
  Recorder<std::string> rec;
  // Order in the chain decides what each step sees. Where lets 2, 4 and 6 through, Do records them
  // in that form, and only then does Select turn them into "20", "40" and "60".
  Range(6)
      .Where([](int v) { return v % 2 == 0; })
      .Do([&side](int v) { side.push_back(v); })
      .Select([](int v) { return std::to_string(v * 10); })
      .Subscribe(rec.observer());
  EXPECT_EQ(rec->values, (std::vector<std::string>{"20", "40", "60"}));
  EXPECT_EQ(side, (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(rec->completed, 1);

  Recorder<Unit> units;
  // The values are dropped but their number is kept.
  Range(2).AsUnitObservable().Subscribe(units.observer());
  EXPECT_EQ(units->values.size(), 2U);
}

TEST(Operators, ThrowingFunctionFailsTheStreamAndReleasesTheSource) {
  const auto thrower = [](int v) {
    if (v == 2) { throw std::runtime_error("bad value 2"); }
  };
  // The comma expressions call the thrower first and then give the normal result, so each operator
  // works as usual for 1 and fails at 2. The lambdas refer to thrower, which outlives them.
  const std::vector<std::pair<const char*, std::function<Observable<int>(Observable<int>)>>> cases = {
      {"Select", [&](Observable<int> s) { return s.Select([&](int v) { return thrower(v), v; }); }},
      {"Where", [&](Observable<int> s) { return s.Where([&](int v) { return thrower(v), true; }); }},
      {"Do", [&](Observable<int> s) { return s.Do(thrower); }},
      {"SelectMany",
       [&](Observable<int> s) { return s.SelectMany([&](int v) { return thrower(v), Return(v); }); }},
  };
  for (const auto& [name, apply] : cases) {
    SCOPED_TRACE(name);
    Subject<int> subject;
    Recorder<int> rec;
    apply(subject.AsObservable()).Subscribe(rec.observer());
    // 1 passes, 2 turns into the error and lets go of the subject, and 3 finds no observer. This
    // must hold for whichever operator the function was given to.
    for (int v : {1, 2, 3}) { subject.OnNext(v); }
    EXPECT_EQ(rec->values, (std::vector<int>{1}));
    EXPECT_EQ(rec->errors, (std::vector<std::string>{"bad value 2"}));
    EXPECT_FALSE(subject.HasObservers());
  }
}

TEST(Take, CompletesAfterCountAndReleasesTheSource) {
  struct Case {
    int count;
    std::vector<int> expected;
  };
  // Zero completes without any value, and 9 asks for more than the four values there are.
  for (const Case& c : {Case{0, {}}, Case{1, {1}}, Case{3, {1, 2, 3}}, Case{9, {1, 2, 3, 4}}}) {
    SCOPED_TRACE(c.count);
    // Synchronous: the source finishes inside Subscribe.
    Recorder<int> sync;
    Range(4).Take(c.count).Subscribe(sync.observer());
    EXPECT_EQ(sync->values, c.expected);
    // With a count of 9 the completion comes from the source. For the smaller counts it comes from
    // Take, and the source's own completion later must not be counted again.
    EXPECT_EQ(sync->completed, 1);

    // Hot: the subject loses its observer as soon as Take is done.
    Subject<int> subject;
    Recorder<int> hot;
    subject.AsObservable().Take(c.count).Subscribe(hot.observer());
    for (int v : {1, 2, 3, 4}) { subject.OnNext(v); }
    EXPECT_EQ(hot->values, c.expected);
    // The subject never completes by itself. A count of 9 therefore still waits after four values
    // and stays subscribed, while 0, 1 and 3 have ended.
    EXPECT_EQ(hot->completed, c.count <= 4 ? 1 : 0);
    EXPECT_EQ(subject.HasObservers(), c.count > 4);
  }
}

TEST(Take, OnReturnAndFirstOnEmpty) {
  ProbeSource<int> probe;
  Recorder<int> rec;
  Return(3).Take(1).Subscribe(rec.observer());
  EXPECT_EQ(rec->values, (std::vector<int>{3}));
  EXPECT_EQ(rec->completed, 1);

  // Take(1) of a source that emits inside Subscribe disposes it once its handle arrives.
  Observable<int> emits_then_waits([&probe](Observer<int> o) -> Disposable {
    o.on_next(1);
    return probe.stream().Subscribe(o);
  });
  Recorder<int> first;
  emits_then_waits.First().Subscribe(first.observer());
  EXPECT_EQ(first->values, (std::vector<int>{1}));
  EXPECT_EQ(probe.st->disposed, 1);

  Recorder<int> none;
  // An empty source is no error for First(): it completes without a value.
  Empty<int>().First().Subscribe(none.observer());
  EXPECT_TRUE(none->values.empty());
  EXPECT_EQ(none->completed, 1);
}

TEST(Merge, InterleavesCompletesWhenAllDidAndFailsOnTheFirstError) {
  Subject<int> a;
  Subject<int> b;
  Recorder<int> rec;
  a.AsObservable().Merge(b.AsObservable()).Subscribe(rec.observer());
  a.OnNext(1);
  b.OnNext(2);
  // One finished source does not end the merge, so the 3 from the other one still gets through.
  a.OnCompleted();
  b.OnNext(3);
  EXPECT_EQ(rec->completed, 0);
  b.OnCompleted();
  EXPECT_EQ(rec->values, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(rec->completed, 1);

  Subject<int> c;
  Subject<int> d;
  Recorder<int> failed;
  Merge<int>({c.AsObservable(), d.AsObservable(), Never<int>()}).Subscribe(failed.observer());
  // The first error ends the merge and releases the remaining sources, so the value sent to d
  // afterwards goes nowhere.
  c.OnError(Fail("c broke"));
  d.OnNext(1);
  EXPECT_EQ(failed->errors, (std::vector<std::string>{"c broke"}));
  EXPECT_TRUE(failed->values.empty());
  EXPECT_FALSE(d.HasObservers());

  Recorder<int> none;
  // With no sources there is nothing to wait for, so the merge completes at once.
  Merge<int>({}).Subscribe(none.observer());
  EXPECT_EQ(none->completed, 1);
}

TEST(SelectMany, CompletesOnlyWhenSourceAndEveryInnerCompleted) {
  // Either order of endings: the source first, or the inners first.
  for (bool source_first : {true, false}) {
    SCOPED_TRACE(source_first);
    Subject<int> source;
    // Held by pointer so that each subject keeps its address when the vector grows during the
    // second value.
    std::vector<std::unique_ptr<Subject<std::string>>> inners;
    Recorder<std::string> rec;
    source.AsObservable()
        .SelectMany([&inners](int) {
          inners.push_back(std::make_unique<Subject<std::string>>());
          return inners.back()->AsObservable();
        })
        .Subscribe(rec.observer());
    source.OnNext(1);
    source.OnNext(2);
    // The second inner emits first. Values come through in order of arrival, not in the order in
    // which their inners were opened.
    inners[1]->OnNext("b");
    inners[0]->OnNext("a");
    if (source_first) { source.OnCompleted(); }
    inners[0]->OnCompleted();
    EXPECT_EQ(rec->completed, 0);
    inners[1]->OnCompleted();
    // If the source ended first, the last inner completes the stream here. Otherwise the source is
    // still open and could start more inners, so the completion waits for it.
    EXPECT_EQ(rec->completed, source_first ? 1 : 0);
    if (!source_first) { source.OnCompleted(); }
    EXPECT_EQ(rec->values, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(rec->completed, 1);
  }
}

TEST(SelectMany, SynchronousInnersAndInnerErrorsAndNullInners) {
  Recorder<int> sync;
  // Each inner finishes before the next value is sent, so nothing interleaves: 1 gives 1, 2 gives
  // 1, 2 and 3 gives 1, 2, 3.
  Range(3).SelectMany([](int v) { return Range(v); }).Subscribe(sync.observer());
  EXPECT_EQ(sync->values, (std::vector<int>{1, 1, 2, 1, 2, 3}));
  EXPECT_EQ(sync->completed, 1);

  Subject<int> source;
  Subject<int> other;
  Recorder<int> failed;
  source.AsObservable()
      .SelectMany([&other](int v) { return v == 1 ? other.AsObservable() : Throw<int>(Fail("inner broke")); })
      .Subscribe(failed.observer());
  source.OnNext(1);
  // The inner opened for 1 is still live when the one for 2 fails. The error must release that
  // inner as well as the source.
  source.OnNext(2);
  EXPECT_EQ(failed->errors, (std::vector<std::string>{"inner broke"}));
  EXPECT_FALSE(source.HasObservers());
  EXPECT_FALSE(other.HasObservers());

  Recorder<int> null_inner;
  // A function that returns a null stream fails the result with an error the subscriber can see.
  Return(1).SelectMany([](int) { return Observable<int>(); }).Subscribe(null_inner.observer());
  ASSERT_EQ(null_inner->errors.size(), 1U);
  EXPECT_NE(null_inner->errors[0].find("null stream"), std::string::npos);
}

TEST(Amb, FirstToEmitOrTerminateWinsAndTheOthersAreDisposed) {
  struct Case {
    const char* name;
    int winner;
    bool by_completion;
  };
  // The winner is never the first in the list, so position alone cannot explain the result. The
  // two cases win in different ways: by the value 11, or by completing without any value.
  for (const Case& c : {Case{"second emits", 1, false}, Case{"third completes", 2, true}}) {
    SCOPED_TRACE(c.name);
    Subject<int> s[3];
    Recorder<int> rec;
    Amb<int>({s[0].AsObservable(), s[1].AsObservable(), s[2].AsObservable()}).Subscribe(rec.observer());
    if (c.by_completion) {
      s[c.winner].OnCompleted();
    } else {
      s[c.winner].OnNext(10 + c.winner);
    }
    for (int i = 0; i < 3; ++i) {
      if (i != c.winner) {
        EXPECT_FALSE(s[i].HasObservers()) << i;
        // The losers are already disposed, so these late values must not show up in the result.
        s[i].OnNext(i);
      }
    }
    EXPECT_EQ(rec->values, c.by_completion ? std::vector<int>{} : std::vector<int>{10 + c.winner});
    EXPECT_EQ(rec->completed, c.by_completion ? 1 : 0);
  }
}

TEST(Amb, SynchronousSourceWinsBeforeLaterOnesAreSubscribed) {
  ProbeSource<int> first;
  ProbeSource<int> last;
  Recorder<int> rec;
  // The list is subscribed in order. The first source is connected and then disposed when Return
  // wins, and the last one is never subscribed, because the choice is made before its turn.
  Amb<int>({first.stream(), Return(4), last.stream()}).Subscribe(rec.observer());
  EXPECT_EQ(rec->values, (std::vector<int>{4}));
  EXPECT_EQ(rec->completed, 1);
  EXPECT_EQ(first.st->disposed, 1);
  EXPECT_EQ(last.st->subscribed, 0);

  Recorder<int> none;
  Amb<int>({}).Subscribe(none.observer());
  // Amb of nothing stays open, whereas Merge of nothing completes: no source can ever win.
  EXPECT_FALSE(none->Ended());
}

TEST(Share, OneUpstreamForAllCurrentSubscribersMadeByFirstDisposedWithLast) {
  ProbeSource<int> probe;
  Observable<int> shared = probe.stream().Share();
  Recorder<int> a;
  Recorder<int> b;
  Disposable da = shared.Subscribe(a.observer());
  Disposable db = shared.Subscribe(b.observer());
  // The first subscriber connected the upstream and the second one joined it.
  EXPECT_EQ(probe.st->subscribed, 1);
  probe.last().on_next(1);
  da->Dispose();
  probe.last().on_next(2);
  // One of the two has left, and the connection must last as long as the other stays. It is
  // released only by the next dispose.
  EXPECT_EQ(probe.st->disposed, 0);
  db->Dispose();
  EXPECT_EQ(probe.st->disposed, 1);
  EXPECT_EQ(a->values, (std::vector<int>{1}));
  EXPECT_EQ(b->values, (std::vector<int>{1, 2}));

  // A new subscriber after the last left starts a fresh upstream; so does one after the end.
  Recorder<int> c;
  shared.Subscribe(c.observer());
  EXPECT_EQ(probe.st->subscribed, 2);
  // The end of the upstream also ends the shared connection, so the next subscriber makes a third
  // one and does not get the old completion.
  probe.last().on_completed();
  EXPECT_EQ(c->completed, 1);
  Recorder<int> d;
  shared.Subscribe(d.observer());
  EXPECT_EQ(probe.st->subscribed, 3);
  probe.last().on_next(3);
  EXPECT_EQ(d->values, (std::vector<int>{3}));
}

TEST(Share, SynchronousSourceReachesTheSubscriberThatConnects) {
  int runs = 0;
  Observable<int> shared = Observable<int>([&runs](Observer<int> o) -> Disposable {
                             ++runs;
                             o.on_next(1);
                             o.on_completed();
                             return nullptr;
                           }).Share();
  Recorder<int> a;
  Recorder<int> b;
  // The subscriber must be registered before the source is connected, because this source emits
  // and completes during the connect itself. The connection is over when Subscribe() returns, so b
  // starts a second run.
  shared.Subscribe(a.observer());
  shared.Subscribe(b.observer());
  EXPECT_EQ(a->values, (std::vector<int>{1}));
  EXPECT_EQ(b->values, (std::vector<int>{1}));
  EXPECT_EQ(runs, 2);

  // Take(1) of a shared hot source leaves it unsubscribed.
  Subject<int> subject;
  Recorder<int> once;
  // Take(1) ends with the value 5 and disposes the only subscriber, which in turn makes Share let
  // go of the subject.
  subject.AsObservable().Share().Take(1).Subscribe(once.observer());
  subject.OnNext(5);
  EXPECT_EQ(once->values, (std::vector<int>{5}));
  EXPECT_FALSE(subject.HasObservers());
}

}  // namespace
}  // namespace eng::rx
