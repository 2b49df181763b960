// Object pools: last-in first-out reuse, creation counts, get/release actions, refused
// give-backs, and the disposable pool's tracking of objects in use.
#include "client/core/object_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/object_pool_disposable.h"

namespace game {
namespace {

// Checks the two object pools through the pointers they hand out with Get and take back with
// Recover. Free objects form a stack, so the one returned last is reused first. The disposable
// variant also lists the objects in use, so that it can dispose those as well as the free ones.
struct Item {
  int value = 0;
  int disposed = 0;
  void Dispose() { ++disposed; }
};

TEST(ObjectPool, HandsOutTheObjectGivenBackLast) {
  ObjectPool<Item> pool;
  Item* a = pool.Get();
  Item* b = pool.Get();
  ASSERT_NE(a, b);
  pool.Recover(a);
  pool.Recover(b);
  EXPECT_EQ(pool.CloneAll(), (std::vector<Item*>{b, a})) << "top of the stack first";
  EXPECT_EQ(pool.Get(), b);
  EXPECT_EQ(pool.Get(), a);
}

TEST(ObjectPool, CountAllCountsCreationsOnly) {
  ObjectPool<Item> pool;
  std::vector<Item*> items;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i) { items.push_back(pool.Get()); }
    EXPECT_EQ(pool.countActive(), 3);
    EXPECT_EQ(pool.countInactive(), 0);
    for (Item* it : items) { pool.Recover(it); }
    items.clear();
    EXPECT_EQ(pool.countInactive(), 3);
  }
  // The first round creates three objects and the second reuses them, so six calls to Get still
  // count three creations.
  EXPECT_EQ(pool.countAll, 3);
  EXPECT_EQ(pool.countActive(), 0);
}

TEST(ObjectPool, RunsGetAndReleaseActionsOnEveryObject) {
  std::vector<std::string> calls;
  ObjectPool<Item> pool([&](Item* it) { calls.push_back("get" + std::to_string(it->value)); },
                        [&](Item* it) {
                          calls.push_back("release" + std::to_string(it->value));
                          // Runs after the value is recorded, so the log shows release7 and the
                          // next get sees 0.
                          it->value = 0;
                        });
  Item* a = pool.Get();
  a->value = 7;
  pool.Recover(a);
  EXPECT_EQ(pool.Get(), a);
  EXPECT_EQ(calls, (std::vector<std::string>{"get0", "release7", "get0"})) << "release resets before reuse";
}

TEST(ObjectPool, RefusesGiveBacksThatWouldShareAnObject) {
  ObjectPool<Item> pool;
  ObjectPool<Item> other;
  Item* mine = pool.Get();
  Item* foreign = other.Get();
  Item stack_item;
  // The one valid return. Each refused one below must leave the free count at 1.
  pool.Recover(mine);

  struct Case {
    const char* what;
    Item* element;
  };
  for (const Case& c :
       {Case{"twice", mine}, Case{"foreign", foreign}, Case{"stack", &stack_item}, Case{"null", nullptr}}) {
    pool.Recover(c.element);
    EXPECT_EQ(pool.countInactive(), 1) << c.what;
  }
  Item* first = pool.Get();
  // Only one object was free, so this call has to create another.
  Item* second = pool.Get();
  EXPECT_EQ(first, mine);
  EXPECT_NE(second, mine) << "an object given back twice must not be handed out twice";
}

TEST(ObjectPoolDisposable, TracksObjectsInUseAndDisposesFreeThenUsed) {
  ObjectPoolDisposable<Item> pool;
  Item* a = pool.Get();
  Item* b = pool.Get();
  Item* c = pool.Get();
  EXPECT_EQ(pool.usingItems, (std::vector<Item*>{a, b, c}));
  pool.Recover(b);
  EXPECT_EQ(pool.usingItems, (std::vector<Item*>{a, c}));
  pool.Recover(b);  // refused: already free
  EXPECT_EQ(pool.countInactive(), 1);

  pool.DisposePoolItems();
  // The pointers are read after disposal, so the pool must dispose its objects without freeing
  // them. b was free, a and c were in use.
  for (Item* it : {a, b, c}) { EXPECT_EQ(it->disposed, 1); }
  EXPECT_TRUE(pool.usingItems.empty());
  EXPECT_EQ(pool.countInactive(), 0);
  pool.DisposePoolItems();
  for (Item* it : {a, b, c}) { EXPECT_EQ(it->disposed, 1) << "nothing is disposed twice"; }

  Item* fresh = pool.Get();
  EXPECT_EQ(fresh->disposed, 0) << "disposed objects are not handed out again";
  // Three earlier creations plus the fresh one: disposal does not lower the count.
  EXPECT_EQ(pool.countAll, 4);
}

}  // namespace
}  // namespace game
