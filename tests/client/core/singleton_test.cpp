// Module singletons: one creation per run, nested creation completes first, a module reaching
// itself from OnCreate gets the object under construction, and the registry tears down
// newest first so the next test starts fresh.
#include "client/core/singleton.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace game {
namespace {

// The helper types below write their lifecycle events to this one list, so a test can compare the
// real order of creation and destruction with an expected sequence. Inner and Outer stand for two
// modules of which one needs the other, Proxy for the second base class, and Fragile for a
// creation that throws. The registry and this list outlive a single test, so SetUp destroys what
// is left before it clears the list: the destructors write here too, and their lines would
// otherwise appear in the next test.
std::vector<std::string> g_events;

struct Inner : Singleton<Inner> {
  void OnCreate() override {
    Singleton<Inner>::OnCreate();
    ++creations;
    g_events.push_back("inner created");
  }
  ~Inner() override { g_events.push_back("inner destroyed"); }
  int creations = 0;
};

struct Outer : Singleton<Outer> {
  void OnCreate() override {
    g_events.push_back("outer begins");
    // Inst() makes Inner here if it does not exist yet, so reading 1 proves that Inner's OnCreate
    // ran to its end inside this one.
    inner_creations_seen = Inner::Inst()->creations;
    self_seen = Outer::Inst();
    g_events.push_back("outer ends");
  }
  ~Outer() override { g_events.push_back("outer destroyed"); }
  int inner_creations_seen = 0;
  Outer* self_seen = nullptr;
};

struct Proxy : SingletonProxy<Proxy> {
  void OnCreate() override { ++creations; }
  int creations = 0;
};

int g_failures_left = 0;
struct Fragile : Singleton<Fragile> {
  void OnCreate() override {
    // The counter drops by one per attempt: starting from 1, the first attempt throws and leaves
    // 0, and the second passes.
    if (g_failures_left-- > 0) { throw std::runtime_error("not ready"); }
  }
};

class SingletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SingletonRegistry::DestroyAll();
    g_events.clear();
  }
  void TearDown() override { SingletonRegistry::DestroyAll(); }
};

TEST_F(SingletonTest, CreatedOnceWhateverTheNumberOfPreInits) {
  EXPECT_FALSE(Inner::HasInstance());
  Inner::Inst()->PreInit();
  Inner::Inst()->PreInit();
  Inner* first = Inner::Inst();
  EXPECT_EQ(first->creations, 1);
  EXPECT_EQ(Inner::Inst(), first);
  EXPECT_EQ(g_events, (std::vector<std::string>{"inner created"}));

  Proxy::Inst()->PreInit();
  EXPECT_EQ(Proxy::Inst()->creations, 1);
}

TEST_F(SingletonTest, NestedCreationFinishesFirstAndTeardownIsNewestFirst) {
  Outer* outer = Outer::Inst();
  EXPECT_EQ(outer->inner_creations_seen, 1) << "Inner complete before Outer's OnCreate goes on";
  EXPECT_EQ(outer->self_seen, outer) << "reaching itself from OnCreate yields the same object";
  EXPECT_EQ(g_events, (std::vector<std::string>{"outer begins", "inner created", "outer ends"}));
  EXPECT_EQ(SingletonRegistry::Count(), 2u);

  // Drops the creation events, so the next comparison sees the destructors' lines alone.
  g_events.clear();
  SingletonRegistry::DestroyAll();
  EXPECT_EQ(g_events, (std::vector<std::string>{"outer destroyed", "inner destroyed"}))
      << "Outer was registered last: it may still use Inner while it goes";
  EXPECT_FALSE(Outer::HasInstance());
  EXPECT_FALSE(Inner::HasInstance());
  EXPECT_EQ(SingletonRegistry::Count(), 0u);

  EXPECT_EQ(Inner::Inst()->creations, 1) << "a fresh client creates anew";
}

TEST_F(SingletonTest, ThrowingOnCreateLeavesNoInstanceAndRetries) {
  g_failures_left = 1;
  EXPECT_THROW(Fragile::Inst(), std::runtime_error);
  EXPECT_FALSE(Fragile::HasInstance());
  EXPECT_NE(Fragile::Inst(), nullptr);
  // A registration left behind by the failed attempt would raise this above 1.
  EXPECT_EQ(SingletonRegistry::Count(), 1u);
}

}  // namespace
}  // namespace game
