// Disposables and the guarantees of every subscription: disposal stops it (also from inside
// its own on_next), nothing after a termination, upstream released, unhandled errors logged.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/log/log.h"
#include "engine/rx/rx.h"
#include "tests/engine/rx/recorder.h"

namespace eng::rx {
namespace {

using test::ProbeSource;
using test::Recorder;

// Captures error lines of the engine log while alive.
class ErrorLog {
 public:
  // The handler keeps a pointer to this object, so it has to stay where it was built until the
  // destructor has removed the handler. Console output is off meanwhile, which keeps expected
  // errors out of the test output.
  ErrorLog() {
    log::SetConsoleEnabled(false);
    token_ = log::AddHandler([this](const std::string& text, const std::string&, log::LogKind kind) {
      if (kind == log::LogKind::Error) { lines.push_back(text); }
    });
  }
  // The body runs before the members are destroyed, so the handler is gone before the vector it
  // writes to.
  ~ErrorLog() {
    log::RemoveHandler(token_);
    log::SetConsoleEnabled(true);
  }
  std::vector<std::string> lines;

 private:
  uint64_t token_ = 0;
};

TEST(Disposable, ActionRunsOnceEvenWhenDisposedFromInsideIt) {
  int runs = 0;
  Disposable d;
  // The action reads the handle through a reference, so d only has to be filled by the time it
  // runs. The object must count as disposed before it calls the action, or the nested Dispose()
  // would recurse without end.
  d = MakeDisposable([&] {
    ++runs;
    d->Dispose();
  });
  d->Dispose();
  d->Dispose();
  EXPECT_EQ(runs, 1);
}

TEST(CompositeDisposable, DisposesInOrderAddedThenEmptiesAndDisposesLateAddsAtOnce) {
  std::vector<int> order;
  CompositeDisposable c;
  for (int i = 0; i < 3; ++i) {
    c.Add(MakeDisposable([&order, i] { order.push_back(i); }));
  }
  // A null handle is ignored rather than stored: the count stays at 3.
  c.Add(nullptr);
  EXPECT_EQ(c.Count(), 3U);
  c.Dispose();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(c.Count(), 0U);
  EXPECT_TRUE(c.IsDisposed());

  // Nothing is stored once the composite is disposed. The action runs inside Add(), which makes
  // the order 0, 1, 2, 9.
  c.Add(MakeDisposable([&order] { order.push_back(9); }));
  EXPECT_EQ(order.back(), 9);
  EXPECT_EQ(c.Count(), 0U);
  c.Dispose();  // a second dispose has nothing left to do
  EXPECT_EQ(order.size(), 4U);
}

TEST(CompositeDisposable, ClearKeepsItUsableAndRemoveDisposesOne) {
  int a = 0;
  int b = 0;
  CompositeDisposable c;
  Disposable da = MakeDisposable([&] { ++a; });
  c.Add(da);
  c.Add(MakeDisposable([&] { ++b; }));
  // Remove() disposes the item it finds and reports whether it found one. The second call finds
  // nothing, so a stays at 1.
  EXPECT_TRUE(c.Remove(da));
  EXPECT_FALSE(c.Remove(da));
  EXPECT_EQ(a, 1);
  // Clear() disposes what is held but leaves the composite open, so the item added next is kept
  // and b is still 1 at the end.
  c.Clear();
  EXPECT_EQ(b, 1);
  EXPECT_FALSE(c.IsDisposed());
  c.Add(MakeDisposable([&] { ++b; }));
  EXPECT_EQ(c.Count(), 1U);
  EXPECT_EQ(b, 1);
}

TEST(CompositeDisposable, ItemThatAddsDuringDisposeGetsDisposedToo) {
  CompositeDisposable c;
  int late = 0;
  // The inner Add() comes while the composite is being disposed. It has to be treated as a late
  // add, or the new item would stay behind undisposed.
  c.Add(MakeDisposable([&] { c.Add(MakeDisposable([&] { ++late; })); }));
  c.Dispose();
  EXPECT_EQ(late, 1);
  EXPECT_EQ(c.Count(), 0U);
}

TEST(Subscription, DisposeFromInsideOnNextStopsItAtOnceAndLeavesOthers) {
  Subject<int> subject;
  std::vector<int> first;
  std::vector<int> second;
  Disposable self;
  // Subscribing to the subject emits nothing by itself, so self is assigned before the callback
  // first reads it. The value 2 is still recorded, because the dispose comes after the push.
  self = subject.Subscribe([&](const int& v) {
    first.push_back(v);
    if (v == 2) { self->Dispose(); }
  });
  // A later subscriber is not affected by the first one leaving mid-emission.
  Disposable other = subject.Subscribe([&](const int& v) { second.push_back(v); });
  for (int v : {1, 2, 3, 4}) { subject.OnNext(v); }
  EXPECT_EQ(first, (std::vector<int>{1, 2}));
  EXPECT_EQ(second, (std::vector<int>{1, 2, 3, 4}));
  other->Dispose();
  EXPECT_FALSE(subject.HasObservers());
}

TEST(Subscription, DisposingReleasesUpstreamOnceAndAfterTerminationToo) {
  ProbeSource<int> probe;
  Recorder<int> rec;
  Disposable d = probe.stream().Select([](int v) { return v * 2; }).Subscribe(rec.observer());
  // Select doubles 4 to 8. The 5 sent after the dispose must not arrive, and the second Dispose()
  // must not raise the probe's count.
  probe.last().on_next(4);
  d->Dispose();
  d->Dispose();
  probe.last().on_next(5);
  EXPECT_EQ(rec->values, (std::vector<int>{8}));
  EXPECT_EQ(probe.st->disposed, 1);

  Recorder<int> rec2;
  probe.stream().Subscribe(rec2.observer());
  probe.last().on_completed();
  // The count belongs to the probe and not to one subscription, so it goes on from 1 to 2. No one
  // disposed this handle: the completion did it.
  EXPECT_EQ(probe.st->disposed, 2);  // the end of a stream releases what feeds it
}

TEST(Subscription, NothingPassesAfterATermination) {
  struct Case {
    const char* name;
    bool error_first;
  };
  for (const Case& c : {Case{"completed", false}, Case{"error", true}}) {
    SCOPED_TRACE(c.name);
    ProbeSource<int> probe;
    Recorder<int> rec;
    probe.stream().Subscribe(rec.observer());
    // Calls on this copy still reach the same subscription after its end, so it is the
    // subscription that has to drop them.
    const Observer<int> o = probe.last();  // a misbehaving source keeps calling
    o.on_next(1);
    if (c.error_first) {
      o.on_error(std::make_exception_ptr(std::runtime_error("boom")));
    } else {
      o.on_completed();
    }
    o.on_next(2);
    o.on_completed();
    o.on_error(std::make_exception_ptr(std::runtime_error("again")));
    EXPECT_EQ(rec->values, (std::vector<int>{1}));
    // Whichever way it ended, the sum is 1: either one completion and no errors, or no completion
    // and one error.
    EXPECT_EQ(rec->completed + static_cast<int>(rec->errors.size()), 1);
  }
}

TEST(Subscription, UnhandledErrorIsLoggedNotThrownAndHandledOneIsNot) {
  ErrorLog log;
  Subject<int> subject;
  // This subscriber passes no error callback, so its error goes to the log. The recorder below
  // does handle the error, and with both on one subject a single log line shows that only the
  // unhandled one is written.
  subject.Subscribe([](const int&) {});
  Recorder<int> rec;
  subject.Subscribe(rec.observer());
  EXPECT_NO_THROW(subject.OnError(std::make_exception_ptr(std::runtime_error("disk on fire"))));
  ASSERT_EQ(log.lines.size(), 1U);
  EXPECT_NE(log.lines[0].find("disk on fire"), std::string::npos);
  EXPECT_EQ(rec->errors, (std::vector<std::string>{"disk on fire"}));
}

TEST(Subscription, ThrowingSubscribeFunctionFailsTheSubscription) {
  Recorder<int> rec;
  // The exception does not escape from Subscribe(); it arrives as the error of the stream, with
  // its text kept.
  Observable<int>([](Observer<int>) -> Disposable {
    throw std::runtime_error("no source");
  }).Subscribe(rec.observer());
  EXPECT_EQ(rec->errors, (std::vector<std::string>{"no source"}));
}

TEST(Subscription, NullStreamLogsAndGivesAHarmlessHandle) {
  ErrorLog log;
  Observable<int> null_stream;
  EXPECT_TRUE(null_stream.IsNull());
  // Chaining an operator onto a null stream is allowed. The message appears once for the whole
  // chain, and the handle returned is not null, so callers can dispose it unchecked.
  Disposable d = null_stream.Select([](int v) { return v; }).Subscribe([](const int&) {});
  ASSERT_NE(d, nullptr);
  d->Dispose();
  ASSERT_EQ(log.lines.size(), 1U);
  EXPECT_NE(log.lines[0].find("null stream"), std::string::npos);
}

TEST(Subscription, CallbacksAreReleasedWhenItEndsEvenIfTheyHoldTheirOwnHandle) {
  Subject<int> subject;
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  auto handle = std::make_shared<Disposable>();
  *handle =
      subject.AsObservable().Where([](int v) { return v > 0; }).Subscribe([token, handle](const int& v) {
        *token = v;
        (*handle)->Dispose();  // the callback owns its handle: would be a cycle with owning handles
      });
  // After both resets only the callback stored in the subscription holds the token, so the weak
  // pointer tells whether that callback still exists.
  token.reset();
  handle.reset();
  EXPECT_FALSE(watch.expired());
  // 5 passes the filter, and the callback disposes its own subscription while it is running. Its
  // captures must survive until it returns and be released by the time OnNext() is done.
  subject.OnNext(5);
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(subject.HasObservers());
}

TEST(Subscription, LiveSubscriptionsAreOwnedByTheirSourceSoNothingOutlivesIt) {
  // Subscriptions left undisposed are freed with their subject: no ownership cycles.
  using Chain = std::function<Observable<int>(Observable<int>)>;
  // The branches made with Never cannot end on their own. In those chains only the end of the
  // subject can free the subscription, including the inner stream that SelectMany opened for the
  // value 1.
  const std::vector<std::pair<const char*, Chain>> cases = {
      {"plain", [](Observable<int> s) { return s; }},
      {"Select Where Do",
       [](Observable<int> s) {
         return s.Select([](int v) { return v; }).Where([](int) { return true; }).Do([](int) {});
       }},
      {"Take", [](Observable<int> s) { return s.Take(5); }},
      {"Merge", [](Observable<int> s) { return s.Merge(Never<int>()); }},
      {"SelectMany",
       [](Observable<int> s) { return s.SelectMany([](int v) { return Return(v).Merge(Never<int>()); }); }},
      {"Amb",
       [](Observable<int> s) {
         return Amb<int>({s, Never<int>()});
       }},
      {"Share", [](Observable<int> s) { return s.Share(); }},
  };
  for (const auto& [name, chain] : cases) {
    SCOPED_TRACE(name);
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    // Declared outside the block so that it outlives the subject. The token expires while this
    // handle still exists, which shows that a handle does not own the callback.
    Disposable handle;
    {
      Subject<int> subject;
      Observable<int> stream = chain(subject.AsObservable());
      handle = stream.Subscribe([token](const int& v) { *token += v; });
      subject.OnNext(1);
      EXPECT_EQ(*token, 1);
      token.reset();
    }
    EXPECT_TRUE(watch.expired());
    handle->Dispose();  // the subscription is already gone: harmless
  }
}

}  // namespace
}  // namespace eng::rx
