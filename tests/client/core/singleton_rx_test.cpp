// Disposal bases: a module's subscriptions are disposed once each, in the order added, and
// the list is emptied; DisposeTo chains into a module or a plain list.
#include "client/core/singleton_rx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/rx/disposable.h"

namespace game {
namespace {

// Checks how a module keeps and disposes its subscriptions. Each tracked disposable writes its
// name to the fixture's log, so the log shows which were disposed and in what order. They reach
// the module's list through AddDisposable or DisposeTo, and Clear or DisposeAllDisposables empties
// it.
struct Owner : SingletonRx<Owner> {};

class SingletonRxTest : public ::testing::Test {
 protected:
  void SetUp() override { SingletonRegistry::DestroyAll(); }
  void TearDown() override { SingletonRegistry::DestroyAll(); }

  // The name is captured by value because disposal happens long after this call returns.
  eng::rx::Disposable Tracked(std::string name) {
    return eng::rx::MakeDisposable([this, name] { log.push_back(name); });
  }
  std::vector<std::string> log;
};

TEST_F(SingletonRxTest, DisposesInOrderAddedOnceAndEmptiesTheList) {
  Owner* owner = Owner::Inst();
  owner->DisposeAllDisposables();  // empty: nothing happens
  EXPECT_TRUE(log.empty());

  auto a = Tracked("a");
  EXPECT_EQ(owner->AddDisposable(a), a) << "returns the same disposable so calls chain";
  SingletonRxExtends::DisposeTo(Tracked("b"), *owner);
  owner->AddDisposable(Tracked("c"));
  // Unlike Clear below, Reset disposes nothing: all three entries remain.
  owner->Reset();  // keeps the list
  EXPECT_EQ(owner->disposables.size(), 3u);

  owner->Clear();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(owner->disposables.empty());
  owner->DisposeAllDisposables();
  EXPECT_EQ(log.size(), 3u) << "a second call disposes nothing";
}

TEST_F(SingletonRxTest, SubscriptionAddedWhileDisposingIsKeptForTheNextRound) {
  Owner* owner = Owner::Inst();
  // The callback adds to the very list being disposed. The new entry must be neither lost when the
  // list is emptied nor disposed in the same round, so the log stays empty until the second call.
  owner->AddDisposable(eng::rx::MakeDisposable([&] { owner->AddDisposable(Tracked("late")); }));
  owner->DisposeAllDisposables();
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(owner->disposables.size(), 1u);
  owner->DisposeAllDisposables();
  EXPECT_EQ(log, (std::vector<std::string>{"late"}));
}

TEST_F(SingletonRxTest, DisposeToAppendsToAPlainList) {
  std::vector<eng::rx::Disposable> listIDispose;
  auto d = SingletonRxExtends::DisposeTo(Tracked("x"), listIDispose);
  ASSERT_EQ(listIDispose.size(), 1u);
  EXPECT_EQ(listIDispose.front(), d);
  // Null is passed straight back, so chained calls need no check of their own.
  EXPECT_EQ(SingletonRxExtends::DisposeTo(nullptr, listIDispose), nullptr);
  EXPECT_EQ(listIDispose.size(), 1u) << "an empty disposable is not kept";
}

}  // namespace
}  // namespace game
