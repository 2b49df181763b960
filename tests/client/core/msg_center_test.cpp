// The message bus: call order, duplicate refusal, removal (also while a notification runs),
// the parameter-count check, typed argument errors, requests and their defaults, and the
// argument list itself.
#include "client/core/msg_center.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/type_msg_ids.h"
#include "tests/client/core/msg_test_support.h"

namespace game {
namespace {

using testing::MsgTest;

// Exercises the message center through its static calls: A and AG register, N notifies, G asks the
// newest answerer and R removes. Handlers append to this shared list, so call order and skipped
// calls can be compared as plain strings. Several handlers remove, add, raise or throw while a
// notification is running, and the tests then check what that notification and the next one
// deliver. The last test covers the argument list on its own, without a center.
std::vector<std::string> g_calls;

// The name prefixes each recorded call, so two probes with the same handler can be told apart. The
// functions differ in parameter count, result and constness to cover the forms that can be
// registered.
struct Probe {
  explicit Probe(std::string n) : name(std::move(n)) {}
  std::string name;
  bool answer = false;
  void On0() { g_calls.push_back(name + ":0"); }
  void On0b() { g_calls.push_back(name + ":0b"); }
  void OnInt(int v) { g_calls.push_back(name + ":" + std::to_string(v)); }
  void OnText(const std::string& s) { g_calls.push_back(name + ":" + s); }
  void On3(int a, bool b, const std::string& c) {
    g_calls.push_back(name + ":" + std::to_string(a) + (b ? "T" : "F") + c);
  }
  bool Answer() { return answer; }
  bool AnswerWith(int v) { return v > 0; }
  glm::vec3 Pos() { return {1, 2, 3}; }
  int Count() const { return 7; }
};

class MsgCenterTest : public MsgTest {
 protected:
  // The list is global and outlives each test, so it is emptied here; the center itself is
  // destroyed by the base fixture's TearDown.
  void SetUp() override { g_calls.clear(); }
};

constexpr std::string_view kId = "test_msg";

TEST_F(MsgCenterTest, NewestRegistrationIsCalledFirstAndRecordsNameOwnerAndFunction) {
  Probe x("X"), y("Y");
  MsgCenter::A(kId, &x, &x, &Probe::OnInt, "OnInt");
  MsgCenter::A(kId, &y, &y, &Probe::OnInt);
  MsgCenter::N(kId, MsgArgs{5});
  // Y registered last and is therefore called first.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Y:5", "X:5"}));
  const auto texts = MsgCenter::Inst()->Describe(kId);
  ASSERT_EQ(texts.size(), 2u);
  // Describe lists in registration order, the reverse of the call order: X's named entry comes
  // first and Y's unnamed one second.
  EXPECT_EQ(texts[0], "Probe:OnInt");
  EXPECT_EQ(texts[1].rfind("Probe:", 0), 0u);  // unnamed: owner class, then the signature
}

TEST_F(MsgCenterTest, EqualHandlerIsRefusedOnceRegisteredWhateverTheOwner) {
  Probe x("X"), other("O");
  MsgCenter::A(kId, &x, &x, &Probe::On0);
  // Identity is the bound object plus the function; the owner is not part of it. The call is
  // refused although the owner differs, so other ends up with no observer.
  MsgCenter::A(kId, &other, &x, &Probe::On0);  // same bound object and function
  // Both lambdas carry the same key and so count as one handler. The second is refused and the
  // first stays in place, which is why "lambda again" never appears.
  const CallbackId key = CallbackId::Token(&x, 1);
  MsgCenter::A(kId, &x, key, [] { g_calls.push_back("lambda"); });
  MsgCenter::A(kId, &x, key, [] { g_calls.push_back("lambda again"); });
  MsgCenter::A(kId, &x, &x, &Probe::On0b);  // another function of the same object is fine

  // Two refusals were made, the bound function and the second lambda, and each logs one error.
  EXPECT_EQ(log_.Errors(), (std::vector<std::string>(2, "Re!!add Add Observer id:test_msg")));
  MsgCenter::N(kId);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"X:0b", "lambda", "X:0"}));
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount(kId, &other), 0u);
}

TEST_F(MsgCenterTest, RemovalByOwnerByHandlerAndEmptyIdsLeaveTheMap) {
  Probe x("X"), y("Y");
  MsgCenter::A(kId, &x, &x, &Probe::On0);
  MsgCenter::A(kId, &x, &x, &Probe::On0b);
  MsgCenter::A(kId, &y, &y, &Probe::On0);
  MsgCenter::A("other", &y, &y, &Probe::On0);

  // A record is removed only if owner and handler both match. The handler is x's but the owner
  // given is y, so all three records stay.
  MsgCenter::R(kId, &y, &x, &Probe::On0);  // wrong owner: nothing
  MsgCenter::R("unknown", &x);             // unknown id: nothing
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount(kId), 3u);

  MsgCenter::R(kId, &x);
  MsgCenter::N(kId);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Y:0"}));
  // Removing x by owner released its two records, which now wait in the pool.
  EXPECT_EQ(MsgCenter::Inst()->PoolCount(), 2u);

  MsgCenter::R(kId, &y, CallbackId::Of(&y, &Probe::On0));
  // Taking away the last observer also drops the id from the map, while "other" is untouched.
  EXPECT_FALSE(MsgCenter::Inst()->HasId(kId));
  EXPECT_TRUE(MsgCenter::Inst()->HasId("other"));
  EXPECT_EQ(MsgCenter::Inst()->PoolCount(), 3u);

  // Records are reused: registering again takes them from the pool.
  MsgCenter::A(kId, &x, &x, &Probe::On0);
  // The new registration took one of the three pooled records, which leaves two.
  EXPECT_EQ(MsgCenter::Inst()->PoolCount(), 2u);

  // A derived object registering and removing a base class's function.
  struct Derived : Probe {
    Derived() : Probe("D") {}
  } d;
  // The function pointer belongs to Probe while the object is a Derived. Registration and removal
  // must arrive at the same identity, or the removal would find nothing.
  MsgCenter::A(kId, &d, &d, &Probe::OnInt);
  MsgCenter::R(kId, &d, &d, &Probe::OnInt);
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount(kId, &d), 0u);
}

// Handlers that change the id's list while the notification runs.
struct Mutator {
  bool readd_older = false;  // first member: the probes must not share the mutator's address
  Probe older{"old"};
  Probe newer{"new"};
  void RemoveOlder() {
    g_calls.push_back("mutator");
    MsgCenter::R(kId, &older);
    if (readd_older) {
      // The freed record comes back into use at once, so the running notification must not mistake
      // it for the registration it was about to call.
      MsgCenter::A(kId, &older, &older, &Probe::On0);  // reuses the freed record
    }
  }
  void AddNewer() {
    g_calls.push_back("mutator");
    MsgCenter::A(kId, &newer, &newer, &Probe::On0);
  }
};

// In each case, first holds the calls of the notification during which the change is made, and
// second those of the one after it.
TEST_F(MsgCenterTest, ChangesDuringANotificationTakeEffectFromTheNextOne) {
  struct Case {
    const char* what;
    void (Mutator::*fn)();
    bool readd_older;
    std::vector<std::string> first, second;
  };
  const std::vector<Case> cases = {
      {"removed older is skipped", &Mutator::RemoveOlder, false, {"mutator"}, {"mutator"}},
      {"removed and re-added older is not called by the running one",
       &Mutator::RemoveOlder,
       true,
       {"mutator"},
       {"old:0", "mutator"}},
      {"added newer waits", &Mutator::AddNewer, false, {"mutator", "old:0"}, {"new:0", "mutator", "old:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mutator m;
    m.readd_older = c.readd_older;
    MsgCenter::A(kId, &m.older, &m.older, &Probe::On0);
    // Registering the mutator second puts it ahead of older in the call order; the other way
    // round, older would have run before the change.
    MsgCenter::A(kId, &m, &m, c.fn);
    g_calls.clear();
    MsgCenter::N(kId);
    EXPECT_EQ(g_calls, c.first);
    g_calls.clear();
    // In the re-add case older is now the newest registration, so it runs before the mutator. In
    // the add case newer leads for the same reason.
    MsgCenter::N(kId);
    EXPECT_EQ(g_calls, c.second);
    // Must come before the loop body ends: the registrations point at m and its probes, which die
    // there. It also gives the next case an empty center.
    SingletonRegistry::DestroyAll();
  }
}

struct ThrowingRemover {
  Probe* older = nullptr;
  // Starts at 99, a count that cannot occur here, so reading 0 later proves that Run got as far as
  // taking the count.
  std::size_t seen_during = 99;
  void Run() {
    MsgCenter::R(kId, older);
    // Taken while the notification is still running: a removed observer must stop counting at
    // once, even if its record is cleaned up later.
    seen_during = MsgCenter::Inst()->ObserverCount(kId, older);
    throw std::runtime_error("after removing");
  }
};

TEST_F(MsgCenterTest, RemovalInsideACallIsCompletedEvenWhenTheCallThrows) {
  Probe older("old");
  ThrowingRemover remover{&older};
  MsgCenter::A(kId, &older, &older, &Probe::On0);
  MsgCenter::A(kId, &remover, &remover, &ThrowingRemover::Run);
  EXPECT_THROW(MsgCenter::N(kId), std::runtime_error);
  EXPECT_EQ(remover.seen_during, 0u);
  EXPECT_TRUE(g_calls.empty());
  // Only the remover is left. The exception did not prevent the removal from being finished, so
  // older is neither called nor still listed.
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount(kId), 1u);
  EXPECT_EQ(MsgCenter::Inst()->PoolCount(), 1u);  // the removed record is back in the pool
  MsgCenter::R(kId, &remover);
  EXPECT_FALSE(MsgCenter::Inst()->HasId(kId));
  EXPECT_EQ(MsgCenter::Inst()->IdCount(), 0u);
}

TEST_F(MsgCenterTest, ParameterCountMismatchLogsAndStopsTheNotification) {
  Probe oldest("oldest"), none("none"), newest("newest");
  MsgCenter::A(kId, &oldest, &oldest, &Probe::OnInt);
  MsgCenter::A(kId, &none, &none, &Probe::On0);
  MsgCenter::A(kId, &newest, &newest, &Probe::OnInt);
  MsgCenter::N(kId, MsgArgs{1});
  // Calls go newest, none, oldest. The first takes the one argument, On0 takes none and so stops
  // the notification, and oldest is not reached although its parameter count would fit.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"newest:1"}));
  EXPECT_EQ(log_.Errors(), (std::vector<std::string>{"MSG handler params Error:test_msg"}));

  g_calls.clear();
  MsgCenter::N(kId);  // no list counts as zero arguments
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(MsgCenterTest, ArgumentsArePassedPositionallyAndAWrongTypeIsAClearError) {
  Probe p("P"), q("Q");
  MsgCenter::A(TypeMsgIds::GAME_START, &p, &p, &Probe::OnText);
  MsgCenter::A("three", &p, &p, &Probe::On3);
  // A string literal is stored as std::string, which is what lets it match OnText's parameter.
  MsgCenter::N(TypeMsgIds::GAME_START, MsgArgs{"try game start!"});
  MsgCenter::N("three", MsgArgs{4, true, std::string("z")});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"P:try game start!", "P:4Tz"}));

  MsgCenter::A(kId, &q, &q, &Probe::OnInt);
  // One argument for one parameter passes the count check, so the failure comes from reading the
  // value: a float is not converted to int. The message names the id, the position and both types.
  EXPECT_THAT([&] { MsgCenter::N(kId, MsgArgs{2.5f}); },
              ::testing::ThrowsMessage<MsgArgError>(
                  ::testing::AllOf(::testing::HasSubstr("test_msg"), ::testing::HasSubstr("argument 0"),
                                   ::testing::HasSubstr("expected int"), ::testing::HasSubstr("got float"))));
  // The center is usable afterwards, also for nested notifications.
  MsgCenter::N(kId, MsgArgs{3});
  EXPECT_EQ(g_calls.back(), "Q:3");
}

struct Relay {
  int depth = 0;
  void OnOuter(int v) {
    g_calls.push_back("outer:" + std::to_string(v));
    // Each nested call lowers v by one, so the recursion on the same id ends at 0.
    if (v > 0) {
      MsgCenter::N(kId, MsgArgs{v - 1});  // same id, nested
    }
    MsgCenter::N("inner");
  }
  void OnInner() { g_calls.push_back("inner"); }
  void Throw(int) { throw std::runtime_error("handler failed"); }
};

TEST_F(MsgCenterTest, HandlersRaiseMessagesAndTheirExceptionsReachTheSender) {
  Relay r;
  Probe after("after");
  MsgCenter::A(kId, &after, &after, &Probe::OnInt);
  MsgCenter::A(kId, &r, &r, &Relay::OnOuter);
  MsgCenter::A("inner", &r, &r, &Relay::OnInner);
  MsgCenter::N(kId, MsgArgs{1});
  // Handling 1 records outer:1 and then sends 0 on the same id. That nested notification runs to
  // its end (outer:0, inner, after:0) before the outer one goes on with inner and after:1.
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"outer:1", "outer:0", "inner", "after:0", "inner", "after:1"}));

  MsgCenter::A("boom", &after, &after, &Probe::OnInt);
  // Registered last so that it runs first; the exception then keeps the older handler from being
  // called.
  MsgCenter::A("boom", &r, &r, &Relay::Throw);
  g_calls.clear();
  EXPECT_THROW(MsgCenter::N("boom", MsgArgs{1}), std::runtime_error);
  EXPECT_TRUE(g_calls.empty());  // the notification ended at the throwing handler
}

TEST_F(MsgCenterTest, RequestAsksTheNewestAnswerer) {
  Probe no("no"), yes("yes");
  yes.answer = true;
  MsgCenter::AG(kId, &no, &no, &Probe::Answer);
  MsgCenter::AG(kId, &yes, &yes, &Probe::Answer);
  // Only the newest answerer is asked, so yes decides. Once it is removed, the request falls to
  // no, which answers false.
  EXPECT_TRUE(MsgCenter::G<bool>(kId));
  MsgCenter::R(kId, &yes);
  EXPECT_FALSE(MsgCenter::G<bool>(kId));

  MsgCenter::AG("pos", &no, &no, &Probe::Pos);
  MsgCenter::AG("count", &no, &no, &Probe::Count);
  MsgCenter::AG("with", &no, &no, &Probe::AnswerWith);
  EXPECT_EQ(MsgCenter::G<glm::vec3>("pos"), glm::vec3(1, 2, 3));
  EXPECT_EQ(MsgCenter::G<int>("count"), 7);
  EXPECT_TRUE(MsgCenter::G<bool>("with", MsgArgs{3}));
  // An answering function is called by notifications too; its result is dropped.
  MsgCenter::N("with", MsgArgs{3});
  EXPECT_TRUE(log_.Errors().empty());
}

TEST_F(MsgCenterTest, RequestDefaultsAndErrors) {
  Probe p("p");
  // With nobody to answer, a request returns the type's empty value: false, a zero vector or a
  // null stream.
  EXPECT_FALSE(MsgCenter::G<bool>("nobody"));
  EXPECT_EQ(MsgCenter::G<glm::vec3>("nobody"), glm::vec3(0));
  EXPECT_TRUE(MsgCenter::G<eng::rx::Observable<bool>>("nobody").IsNull());

  MsgCenter::AG("Ask_Me", &p, &p, &Probe::AnswerWith);
  struct Case {
    bool with_list;
    std::string logged;
  };
  for (const Case& c :
       {Case{false, "MSG handler params Error:Ask_Me"}, Case{true, "MSG handler params Error:ASK_ME"}}) {
    log_.Clear();
    // AnswerWith needs one int, so both forms fail the count check and return false. They differ
    // in the logged id: without a list it is written as given, with a list in upper case.
    const bool got = c.with_list ? MsgCenter::G<bool>("Ask_Me", MsgArgs{}) : MsgCenter::G<bool>("Ask_Me");
    EXPECT_FALSE(got);
    EXPECT_EQ(log_.Errors(), (std::vector<std::string>{c.logged}));
  }

  // Wrong answer type: raised to the caller. Empty answer: null stream, error for a value.
  EXPECT_THROW(MsgCenter::G<int>("Ask_Me", MsgArgs{1}), MsgArgError);
  // On0 returns nothing, so asking it gives an empty answer rather than a missing answerer. A
  // stream type turns that into null, while a value type has nothing to return and throws.
  MsgCenter::A("void", &p, &p, &Probe::On0);
  EXPECT_TRUE(MsgCenter::G<eng::rx::Observable<eng::rx::Unit>>("void").IsNull());
  EXPECT_THROW(MsgCenter::G<bool>("void"), MsgArgError);
}

TEST_F(MsgCenterTest, NotifyRequestAndRemoveDoNotCreateTheCenter) {
  MsgCenter::N(kId);
  // The list's address merely stands in for an owner that never registered.
  MsgCenter::R(kId, &g_calls);
  EXPECT_FALSE(MsgCenter::G<bool>(kId));
  // The three calls return without building the singleton, so late cleanup by an owner does not
  // bring a destroyed center back.
  EXPECT_FALSE(MsgCenter::HasInstance());
}

TEST(MsgArgsTest, StoresLiteralsAsStringsSpillsLongListsAndNamesTypeErrors) {
  MsgArgs args{"text", true, 3, 4.5f, std::string_view("view")};
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args.Get<std::string>(0), "text");
  EXPECT_TRUE(args.Get<bool>(1));
  EXPECT_EQ(args.Get<int>(2), 3);
  EXPECT_EQ(args.Get<float>(3), 4.5f);
  EXPECT_EQ(args.Get<std::string>(4), "view");

  MsgArgs copy = args;
  // Prepended puts the new value in front, giving 0, 1, 2. The check below reads them as digits: 0
  // * 100 + 1 * 10 + 2 = 12.
  const MsgArgs combined = MsgArgs{1, 2}.Prepended(0);
  EXPECT_EQ(copy.Get<std::string>(4), "view");
  ASSERT_EQ(combined.size(), 3u);
  EXPECT_EQ(combined.Get<int>(0) * 100 + combined.Get<int>(1) * 10 + combined.Get<int>(2), 12);

  struct Bad {
    std::size_t index;
    const char* expected_text;
  };
  // Index 0 holds a string, so asking for int is a type error. Index 9 lies past the five
  // arguments and is reported as missing.
  for (const Bad& b : {Bad{0, "expected int but got std::string"}, Bad{9, "argument 9: missing"}}) {
    EXPECT_THAT([&] { (void)args.Get<int>(b.index); },
                ::testing::ThrowsMessage<MsgArgError>(::testing::HasSubstr(b.expected_text)));
  }
}

}  // namespace
}  // namespace game
