// The message center's stream adapters and the message-raising stream operators: what each
// subscription registers, what it emits, and that disposal and completion remove it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/msg_center.h"
#include "client/core/rx_msg_center_extends.h"
#include "engine/rx/subject.h"
#include "tests/client/core/msg_test_support.h"

namespace game {
namespace {

using eng::rx::Observable;
using eng::rx::Unit;
using testing::MsgTest;
using Ext = RxMsgCenterExtends;

// Runs the message center's stream adapters end to end. A test builds a stream for an id and an
// owner, attaches a Sink, raises messages with N or asks with G, then compares what the sink
// collected with the center's observer counts. The later tests place the message-raising operators
// between a Subject and a Sink, so one OnNext passes through handlers in the center before it
// comes out as a value. All registrations live in the one shared center, which the fixture
// destroys after each test.
struct Owner1 {
  std::vector<std::string> seen;
  void OnAny() { seen.push_back("direct"); }
};

// Records what a stream delivers. Attach captures this, so a sink must stay at its address and
// outlive every emission that can still reach it. Dropping the returned disposable does not end
// the subscription: several tests ignore it and still receive values.
template <class T>
struct Sink {
  std::vector<T> values;
  int completed = 0;
  eng::rx::Disposable Attach(const Observable<T>& s) {
    return s.Subscribe([this](const T& v) { values.push_back(v); }, {}, [this] { ++completed; });
  }
};

class MsgCenterRxTest : public MsgTest {};

TEST_F(MsgCenterRxTest, AAsObservableIsColdEmitsEveryArgumentAndDisposalRemovesIt) {
  Owner1 owner;
  auto stream = MsgCenter::AAsObservable<int>("m", &owner);
  // Building the stream registers nothing; the count rises only when Attach subscribes.
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount("m"), 0u);

  Sink<int> a, b;
  auto sub_a = a.Attach(stream);
  auto sub_b = b.Attach(stream);  // a second subscription of the same owner is its own handler
  // The center refuses equal handlers on an id, so each subscription has to register under an
  // identity of its own or the second one would be dropped.
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount("m", &owner), 2u);
  MsgCenter::N("m", MsgArgs{1});
  MsgCenter::N("m", MsgArgs{2});
  EXPECT_EQ(a.values, (std::vector<int>{1, 2}));
  EXPECT_EQ(b.values, (std::vector<int>{1, 2}));
  EXPECT_EQ(a.completed, 0);

  sub_a->Dispose();  // removes every registration of the owner on the id
  // b's registration goes as well, although only sub_a was disposed, because removal is by owner.
  // With nobody left the id disappears, and message 3 leaves b at its two values.
  EXPECT_FALSE(MsgCenter::Inst()->HasId("m"));
  MsgCenter::N("m", MsgArgs{3});
  EXPECT_EQ(b.values.size(), 2u);
}

TEST_F(MsgCenterRxTest, OnceAdaptersEmitTheFirstMessageCompleteAndLeaveNoObserver) {
  Owner1 owner;
  Sink<bool> flag;
  Sink<Unit> unit;
  flag.Attach(MsgCenter::AAsObservableOnce<bool>("flag", &owner));
  unit.Attach(MsgCenter::AAsNoParamObervableOnce("unit", &owner));
  // Both ids are raised twice so that an adapter which stayed registered would show up as a second
  // value.
  for (int i = 0; i < 2; ++i) {
    MsgCenter::N("flag", MsgArgs{true});
    MsgCenter::N("unit");
  }
  EXPECT_EQ(flag.values, (std::vector<bool>{true}));
  EXPECT_EQ(flag.completed, 1);
  EXPECT_EQ(unit.values.size(), 1u);
  EXPECT_EQ(unit.completed, 1);
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount("flag", &owner), 0u);
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount("unit", &owner), 0u);
}

// The owner holds two registrations on the id, one direct and one behind the stream. Disposing the
// stream removes both, so the second message reaches only the other owner: owner.seen stays at 1,
// other.seen grows to 2, and one observer remains.
TEST_F(MsgCenterRxTest, DisposingASubscriptionAlsoRemovesTheOwnersDirectRegistrations) {
  Owner1 owner, other;
  MsgCenter::A("m", &owner, &owner, &Owner1::OnAny);
  MsgCenter::A("m", &other, &other, &Owner1::OnAny);
  Sink<Unit> s;
  auto sub = s.Attach(MsgCenter::AAsNoParamObervable("m", &owner));
  MsgCenter::N("m");
  EXPECT_EQ(s.values.size(), 1u);
  sub->Dispose();
  MsgCenter::N("m");
  EXPECT_EQ(owner.seen.size(), 1u);
  EXPECT_EQ(other.seen.size(), 2u);
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount("m"), 1u);
}

TEST_F(MsgCenterRxTest, AnswererStreamsEmitWhenAskedAndAnswer) {
  Owner1 owner;
  Sink<Unit> plain, no_param, one_param;
  auto sub_plain = plain.Attach(MsgCenter::AGAsNoParamObervable("ping", &owner));
  no_param.Attach(MsgCenter::AGAsObervable<bool>("ask", &owner, std::function<bool()>([] { return true; })));
  one_param.Attach(MsgCenter::AGAsObervable<int, int>("double", &owner,
                                                      std::function<int(int)>([](int x) { return 2 * x; })));

  MsgCenter::N("ping");
  // The stream type matters here: an empty answer read as an Observable becomes a null stream,
  // while reading it as a plain value such as bool raises MsgArgError. The notification and this
  // request each emit once, which gives the two values below.
  EXPECT_TRUE(MsgCenter::G<Observable<Unit>>("ping").IsNull());  // asked: emits, answers nothing
  EXPECT_EQ(plain.values.size(), 2u);
  EXPECT_TRUE(MsgCenter::G<bool>("ask"));
  // One request both emits on the stream and returns the function's result: 21 goes in, 2 * 21 =
  // 42 comes back, and one_param gains one value.
  EXPECT_EQ(MsgCenter::G<int>("double", MsgArgs{21}), 42);
  EXPECT_EQ(no_param.values.size(), 1u);
  EXPECT_EQ(one_param.values.size(), 1u);
}

TEST_F(MsgCenterRxTest, GAsObservableReturnsTheAnsweredStreamOrANullOne) {
  Owner1 owner;
  // A lambda cannot be compared with another, so the token of an address and a number serves as
  // its identity.
  MsgCenter::AG("units", &owner, CallbackId::Token(&owner, 1), [] { return eng::rx::Return(Unit{}); });
  MsgCenter::AG("ints", &owner, CallbackId::Token(&owner, 2),
                [](int base) { return eng::rx::Return(base + 1); });
  Sink<Unit> u;
  Sink<int> i;
  u.Attach(MsgCenter::GAsObservable("units"));
  // The argument 9 goes to the answerer, which returns a stream of 9 + 1, so the sink sees 10.
  i.Attach(MsgCenter::GAsObservable<int>("ints", MsgArgs{9}));
  EXPECT_EQ(u.values.size(), 1u);
  EXPECT_EQ(i.values, (std::vector<int>{10}));
  EXPECT_TRUE(MsgCenter::GAsObservable("nobody").IsNull());
}

TEST_F(MsgCenterRxTest, NAsObservableRaisesAtOnceAndReplaysADefaultAndCompletion) {
  Owner1 owner;
  int raised = 0;
  MsgCenter::A("go", &owner, CallbackId::Token(&owner, 1), [&raised](int) { ++raised; });
  // The message goes out during this call, not on subscription, so raised is already 1 before any
  // sink exists.
  auto stream = MsgCenter::NAsObservable<int>("go", MsgArgs{5});
  EXPECT_EQ(raised, 1);  // nobody has subscribed yet
  Sink<int> late, later;
  late.Attach(stream);
  later.Attach(stream);
  for (const Sink<int>* s : {&late, &later}) {
    // The replayed value is int's default 0, not the argument 5 that was sent. Both sinks get it
    // together with the completion, and subscribing does not raise the message again.
    EXPECT_EQ(s->values, (std::vector<int>{0}));
    EXPECT_EQ(s->completed, 1);
  }
  EXPECT_EQ(raised, 1);
}

TEST_F(MsgCenterRxTest, SendMsgOperatorsNotifyAsValuesPass) {
  Owner1 owner;
  std::vector<std::string> got;
  MsgCenter::A("only", &owner, CallbackId::Token(&owner, 1),
               [&got](const std::string& s) { got.push_back("only " + s); });
  MsgCenter::A("select", &owner, CallbackId::Token(&owner, 2),
               [&got](int v) { got.push_back("select " + std::to_string(v)); });

  eng::rx::Subject<int> source;
  Sink<int> out;
  // The inner operator acts first. For the value 4 it raises "only" with the fixed argument "x",
  // then the outer one raises "select" with the value itself. Neither changes the value, so 4
  // still arrives at the sink.
  out.Attach(Ext::SendMsgSelect(Ext::SendMsgOnly(source.AsObservable(), "only", MsgArgs{"x"}), "select"));
  source.OnNext(4);
  EXPECT_EQ(got, (std::vector<std::string>{"only x", "select 4"}));
  EXPECT_EQ(out.values, (std::vector<int>{4}));
}

TEST_F(MsgCenterRxTest, SendMsgSelectManyFormsAskPerValueAndMerge) {
  Owner1 owner;
  std::vector<std::string> asked;
  // Runs when an answerer is asked, so the list shows which requests were made and in what order.
  // The returned stream emits a single Unit, which the operator merges into its output.
  auto record = [&asked](std::string what) {
    asked.push_back(std::move(what));
    return eng::rx::Return(Unit{});
  };
  MsgCenter::AG("v", &owner, CallbackId::Token(&owner, 1),
                [record](int v) { return record("v" + std::to_string(v)); });
  MsgCenter::AG("none", &owner, CallbackId::Token(&owner, 2), [record] { return record("none"); });
  MsgCenter::AG("fixed", &owner, CallbackId::Token(&owner, 3),
                [record](const std::string& a) { return record("fixed " + a); });
  // The combining form passes the source value first and the fixed arguments after it: 7 and "c"
  // are recorded as "combine 7c".
  MsgCenter::AG("combine", &owner, CallbackId::Token(&owner, 4),
                [record](int v, const std::string& a) { return record("combine " + std::to_string(v) + a); });
  MsgCenter::AG("bools", &owner, CallbackId::Token(&owner, 5), [] { return eng::rx::Return(true); });
  MsgCenter::AG("bools1", &owner, CallbackId::Token(&owner, 6),
                [](const std::string&) { return eng::rx::Return(false); });

  eng::rx::Subject<int> ints;
  eng::rx::Subject<Unit> units;
  Sink<Unit> u1, u2, u3, u4, unanswered;
  Sink<bool> b1, b2, b3;
  u1.Attach(Ext::SendMsgSelectMany(ints.AsObservable(), "v"));
  u2.Attach(Ext::SendMsgSelectMany(ints.AsObservable(), "fixed", MsgArgs{"a"}));
  // The explicit types are the source's value type and then the answer's. The SendMsgOnly and
  // WithParam forms below name only the answer's type.
  b1.Attach(Ext::SendMsgSelectMany<int, bool>(ints.AsObservable(), "bools"));
  b2.Attach(Ext::SendMsgOnlySelectMany<bool>(units.AsObservable(), "bools"));
  u3.Attach(Ext::SendMsgOnlySelectMany(ints.AsObservable(), "none"));
  b3.Attach(Ext::SendMsgSelectManyWithParam<bool>(units.AsObservable(), "bools1", MsgArgs{"p"}));
  u4.Attach(Ext::SendMsgSelectManyCombine(ints.AsObservable(), "combine", MsgArgs{"c"}));
  unanswered.Attach(Ext::SendMsgSelectMany(ints.AsObservable(), "nobody"));

  ints.OnNext(7);
  units.OnNext(Unit{});
  // The order follows the order of attaching to ints: u1, u2, u3, u4. The two bool answerers do
  // not record, so b1, b2 and b3 leave no entry here.
  EXPECT_EQ(asked, (std::vector<std::string>{"v7", "fixed a", "none", "combine 7c"}));
  for (const Sink<Unit>* s : {&u1, &u2, &u3, &u4}) { EXPECT_EQ(s->values.size(), 1u); }
  EXPECT_EQ(b1.values, (std::vector<bool>{true}));
  EXPECT_EQ(b2.values, (std::vector<bool>{true}));
  EXPECT_EQ(b3.values, (std::vector<bool>{false}));
  EXPECT_TRUE(unanswered.values.empty());  // no answerer: an empty inner stream, no failure
  // The inner streams have already ended, so completing the source is enough to complete the
  // merged one, even where no request was ever answered.
  ints.OnCompleted();
  EXPECT_EQ(unanswered.completed, 1);
}

}  // namespace
}  // namespace game
