// The per-name scene object pool: last in, first out per name; an empty name goes to the
// creation function whatever other names hold; Reset forgets; objects given back sleep;
// destroyed ones, even those only queued for the end of the frame, are passed over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/resources/object_pool_iobservable.h"
#include "client/resources/res_manager.h"
#include "engine/core/game_object.h"
#include "res_test_support.h"

namespace {

using game::ObjectPoolIObservable;
using game::ResLoadType;
using game::SceneObject;
using testing::ElementsAre;

class ObjectPoolIObservableTest : public res_test::ResTest {
 protected:
  // A creation function that makes a fresh active object named after the resource at once.
  ObjectPoolIObservable MakePool() {
    return ObjectPoolIObservable(
        [this](const std::string& name, ResLoadType type, std::optional<glm::vec3> pos) {
          created_.push_back(name + "/" + std::string(game::ResLoadTypeName(type)) + (pos ? "/pos" : ""));
          return eng::rx::Return(SceneObject(world().Create(name)));
        },
        ResLoadType::Bullets, [this](const SceneObject& o) { released_.push_back(o->name()); });
  }
  static SceneObject Take(ObjectPoolIObservable& pool, const std::string& name) {
    SceneObject out;
    pool.Get(name).Subscribe([&](const SceneObject& o) { out = o; });
    return out;
  }
  std::vector<std::string> created_;
  std::vector<std::string> released_;
};

TEST_F(ObjectPoolIObservableTest, HandsBackTheLastObjectOfThatNameAndCreatesForAnEmptyName) {
  ObjectPoolIObservable pool = MakePool();
  const SceneObject a1 = Take(pool, "a");
  const SceneObject a2 = Take(pool, "a");
  EXPECT_THAT(created_, ElementsAre("a/Bullets", "a/Bullets"));

  pool.Recover("a", a1);
  pool.Recover("a", a2);
  EXPECT_FALSE(a1->activeSelf());
  EXPECT_FALSE(a2->activeSelf());
  EXPECT_THAT(released_, ElementsAre("a", "a"));
  EXPECT_EQ(pool.CountInactive("a"), 2U);

  const SceneObject b = Take(pool, "b");  // "a" holds two, "b" holds none
  EXPECT_EQ(created_.size(), 3U);
  EXPECT_EQ(b->name(), "b");

  EXPECT_EQ(Take(pool, "a"), a2);  // last in, first out
  EXPECT_FALSE(a2->activeSelf()) << "the caller activates what it takes";
  EXPECT_EQ(Take(pool, "a"), a1);
  EXPECT_EQ(created_.size(), 3U);
}

TEST_F(ObjectPoolIObservableTest, ResetForgetsFreeObjectsAndDeadOnesAreSkipped) {
  ObjectPoolIObservable pool = MakePool();
  const SceneObject kept = Take(pool, "a");
  pool.Recover("a", kept);
  pool.Reset();
  EXPECT_NE(Take(pool, "a"), kept);
  EXPECT_TRUE(kept.IsAlive()) << "Reset destroys nothing";
  EXPECT_FALSE(kept->activeSelf()) << "and reactivates nothing";

  const SceneObject doomed = Take(pool, "c");
  pool.Recover("c", doomed);
  eng::GameObject::Destroy(doomed.Get());
  Step(1);
  const SceneObject fresh = Take(pool, "c");
  EXPECT_TRUE(fresh.IsAlive());
  EXPECT_EQ(created_.size(), 4U) << "the destroyed one was passed over for a new one";
}

// Destroyed objects count as gone from the Destroy call on: the scene object they hang under
// may be destroyed in the very frame that asks the pool for them again.
TEST_F(ObjectPoolIObservableTest, ObjectsQueuedForDestructionAreNeitherHandedOutNorKept) {
  struct Case {
    const char* what;
    bool parent;     // destroy the parent the pooled object hangs under, not the object itself
    bool recovered;  // destroyed after it was given back (else before)
  };
  for (const Case& c :
       {Case{"itself, while pooled", false, true}, Case{"its parent, while pooled", true, true},
        Case{"itself, before it is given back", false, false}}) {
    SCOPED_TRACE(c.what);
    ObjectPoolIObservable pool = MakePool();
    eng::GameObject* group = world().Create("group");
    const SceneObject doomed = Take(pool, "d");
    doomed->transform().SetParent(&group->transform(), false);
    if (c.recovered) { pool.Recover("d", doomed); }
    eng::GameObject::Destroy(c.parent ? group : doomed.Get());
    if (!c.recovered) { pool.Recover("d", doomed); }
    EXPECT_TRUE(doomed.IsAlive()) << "still there until the end of the frame";
    EXPECT_EQ(pool.CountInactive("d"), c.recovered ? 1U : 0U);
    const size_t made = created_.size();
    const SceneObject got = Take(pool, "d");
    EXPECT_NE(got, doomed);
    EXPECT_EQ(created_.size(), made + 1) << "a new one is made instead";
    EXPECT_EQ(pool.CountInactive("d"), 0U) << "the doomed one is dropped";
    Step(1);
    EXPECT_TRUE(got.IsAlive());
  }
}

// Given back twice, an object sat in the pool twice and went to two users; the second give-back
// (under its name or another) is refused with an error and the object is handed out once.
TEST_F(ObjectPoolIObservableTest, AnObjectAlreadyFreeIsRefused) {
  ObjectPoolIObservable pool = MakePool();
  const SceneObject a = Take(pool, "a");
  pool.Recover("a", a);
  pool.Recover("a", a);
  pool.Recover("b", a);
  EXPECT_EQ(pool.CountInactive("a"), 1U);
  EXPECT_EQ(pool.CountInactive("b"), 0U);
  EXPECT_EQ(LogCount("ObjectPoolIObservable.Recover refused: 'a' (a) is already free in the pool"), 1);
  EXPECT_EQ(LogCount("is already free in the pool under 'a'"), 1);
  EXPECT_THAT(released_, ElementsAre("a")) << "a refused give-back runs no release action";
  EXPECT_EQ(Take(pool, "a"), a);
  EXPECT_NE(Take(pool, "a"), a);
  pool.Recover("a", a);  // handed out again, it may come back
  EXPECT_EQ(pool.CountInactive("a"), 1U);
}

TEST_F(ObjectPoolIObservableTest, ANullStreamFromTheCreationFunctionIsLogged) {
  ObjectPoolIObservable pool([](const std::string&, ResLoadType,
                                std::optional<glm::vec3>) { return eng::rx::Observable<SceneObject>(); },
                             ResLoadType::Effect);
  EXPECT_TRUE(pool.Get("x").IsNull());
  EXPECT_EQ(LogCount("element error!"), 1);
}

TEST_F(ObjectPoolIObservableTest, TheResourceFrontServesAsCreationFunction) {
  Write("Bullets/shell.prefab", res_test::PrefabJson("shell"));
  ObjectPoolIObservable pool(
      [](const std::string& name, ResLoadType type, std::optional<glm::vec3> pos) {
        return game::ResManager::Inst()->GetNewSceneObjectAsObservable(name, type, pos);
      },
      ResLoadType::Bullets);
  SceneObject got;
  pool.Get("shell").Subscribe([&](const SceneObject& o) { got = o; });
  ASSERT_TRUE(RunUntil([&] { return got.IsAlive(); }, 10));
  EXPECT_EQ(got->name(), "shell");
  pool.Recover("shell", got);
  EXPECT_EQ(Take(pool, "shell"), got);
}

}  // namespace
