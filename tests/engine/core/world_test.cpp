// The object store: stale handles and slot reuse, objects kept across scene unloads, tag and
// name lookups, component lookups through children, tags and layers.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/tags_layers.h"
#include "engine/core/world.h"
#include "tests/engine/core/recorder.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

// Builds small object trees in a fresh engine for each test and checks what handles, ids and
// lookups return once objects are destroyed, unloaded, deactivated or matched by a twin in another
// world. Handles are the probe for objects expected to go, because a raw pointer must not be used
// after the Step that follows Destroy or UnloadScene. Recorder components serve here only as
// something to hold component handles to; their journal is not read. Component lookups use two
// empty marker types instead.
class WorldTest : public ::testing::Test, public JournalHolder, public EngineFixture {
 protected:
  GameObject* Child(GameObject* parent, const std::string& name) {
    GameObject* go = world().Create(name);
    go->transform().SetParent(&parent->transform(), false);
    return go;
  }
};

TEST_F(WorldTest, ReusedSlotGetsANewGenerationAndOldHandlesStayNull) {
  GameObject* first = world().Create("first");
  // Copied now, because first may not be dereferenced after the Step below.
  const ObjectId old_id = first->Id();
  Handle<GameObject> old_handle(first);
  Handle<Recorder> old_comp(first->AddComponent<Recorder>(&journal_, "r"));
  GameObject::Destroy(first);
  GameObject::Destroy(first);  // twice is harmless
  Step();
  ASSERT_FALSE(old_handle);
  ASSERT_FALSE(old_comp);

  // This must be the next object created: the check below expects it in the slot just freed.
  GameObject* second = world().Create("second");
  EXPECT_EQ(second->Id().index, old_id.index) << "the freed slot is reused";
  EXPECT_NE(second->Id().generation, old_id.generation);
  // Adds a new Recorder as well, so old_comp faces a live replacement of its own type.
  second->AddComponent<Recorder>(&journal_, "r2");
  EXPECT_FALSE(old_handle) << "a stale handle never reads the slot's new object";
  EXPECT_FALSE(old_comp);
  EXPECT_EQ(world().Resolve(old_id), nullptr);
  EXPECT_EQ(Handle<GameObject>(second).Get(), second);

  EXPECT_FALSE(Handle<GameObject>()) << "a default handle is null";
  EXPECT_EQ(world().Resolve(ObjectId{}), nullptr);
  // An index far past the objects created here: Resolve answers null instead of reading beyond its
  // slots.
  EXPECT_EQ(world().Resolve(ObjectId{999, 1}), nullptr);
}

TEST_F(WorldTest, HandleFromAnotherWorldNeverReadsThisWorldsObject) {
  GameObject* here = world().Create("here");
  here->AddComponent<Recorder>(&journal_, "here");
  Handle<GameObject> handle;
  Handle<Recorder> comp_handle;
  {
    EngineFixture other;  // current while it lives
    GameObject* there = other.world().Create("there");
    // An ASSERT, since without equal ids the checks after the block would pass without proving
    // anything.
    ASSERT_EQ(there->Id(), here->Id()) << "both worlds use their first slot";
    handle = there;
    comp_handle = there->AddComponent<Recorder>(&journal_, "there");
    EXPECT_TRUE(handle);
    EXPECT_TRUE(comp_handle);
  }
  EXPECT_FALSE(handle) << "same slot and generation here, but another object";
  EXPECT_FALSE(comp_handle);
  EXPECT_TRUE(Handle<GameObject>(here));
}

TEST_F(WorldTest, UnloadSceneKeepsRootsMarkedDontDestroyOnLoad) {
  GameObject* kept = world().Create("[Manager]");
  GameObject* kept_child = Child(kept, "part");
  GameObject* scene = world().Create("scene");
  GameObject* scene_child = Child(scene, "enemy");
  GameObject* marked_via_child = world().Create("root of a marked child");
  GameObject* marked_child = Child(marked_via_child, "marked");
  GameObject::DontDestroyOnLoad(kept);
  GameObject::DontDestroyOnLoad(marked_child);  // a child: its root is kept instead
  Handle<GameObject> h_scene(scene);
  Handle<GameObject> h_scene_child(scene_child);

  world().UnloadScene();
  Step();
  EXPECT_FALSE(h_scene);
  EXPECT_FALSE(h_scene_child);
  EXPECT_TRUE(Handle<GameObject>(kept));
  EXPECT_TRUE(Handle<GameObject>(kept_child));
  EXPECT_TRUE(Handle<GameObject>(marked_child));
  EXPECT_EQ(world().Roots(), (std::vector<GameObject*>{kept, marked_via_child}));
  // Two roots with one child each: kept and its part, the marked child and its root.
  EXPECT_EQ(world().ObjectCount(), 4U);
}

TEST_F(WorldTest, FindWithTagSeesActiveObjectsOnly) {
  GameObject* hidden = world().Create("hidden");
  hidden->SetTag("Enemy");
  hidden->SetActive(false);
  GameObject* parent = world().Create("parent");
  GameObject* under_inactive = Child(parent, "under");
  under_inactive->SetTag("Enemy");
  parent->SetActive(false);
  GameObject* visible = world().Create("visible");
  visible->SetTag("Enemy");
  GameObject* dying = world().Create("dying");
  dying->SetTag("Enemy");
  // No Step follows, so a pending destroy alone must hide the object from the lookups.
  GameObject::Destroy(dying);

  EXPECT_EQ(GameObject::FindWithTag("Enemy"), visible);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{visible}));
  EXPECT_EQ(GameObject::FindWithTag("Nothing"), nullptr);
  EXPECT_TRUE(visible->CompareTag("Enemy"));
  EXPECT_TRUE(Tags::IsRegistered("Enemy"));
  parent->SetActive(true);
  // parent is active again, so its child counts; hidden is still inactive itself. The expected
  // order is that of creation, the child before visible.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{under_inactive, visible}));
}

TEST_F(WorldTest, FindByNameAndByPath) {
  GameObject* stage = world().Create("Stage");
  GameObject* enemies = Child(stage, "Enemies");
  GameObject* boss = Child(enemies, "Boss");
  GameObject* other = world().Create("Other");
  // A second object of this name, so that a path lookup has to follow the parent and not just
  // match the last segment.
  Child(other, "Enemies");

  struct Case {
    const char* query;
    GameObject* want;
  };
  // A bare name matches at any depth, a leading slash is accepted, and an empty segment, as at the
  // end of "Stage/Enemies/", makes the lookup fail.
  const Case cases[] = {
      {"Boss", boss},   {"Stage/Enemies/Boss", boss}, {"/Stage/Enemies", enemies},
      {"Stage", stage}, {"Stage/Missing", nullptr},   {"Missing", nullptr},
      {"", nullptr},    {"Stage//Boss", nullptr},     {"Stage/Enemies/", nullptr},
  };
  for (const Case& c : cases) { EXPECT_EQ(GameObject::Find(c.query), c.want) << c.query; }

  struct PathCase {
    const char* path;
    GameObject* want;
  };
  // Here the first segment must be a direct child of Stage, so "Boss", two levels down, is not
  // found by name alone.
  const PathCase paths[] = {{"Enemies", enemies},
                            {"Enemies/Boss", boss},
                            {"Boss", nullptr},
                            {"", nullptr},
                            {"Enemies/Boss/x", nullptr}};
  for (const PathCase& c : paths) {
    Transform* t = stage->transform().Find(c.path);
    EXPECT_EQ(t != nullptr ? t->gameObject() : nullptr, c.want) << c.path;
  }

  // Boss stays active itself; its inactive parent is what hides it.
  enemies->SetActive(false);
  EXPECT_EQ(GameObject::Find("Boss"), nullptr) << "inactive objects are not found";
  EXPECT_EQ(stage->transform().Find("Enemies/Boss")->gameObject(), boss) << "paths below a transform see all";
}

struct Marker : Component {};
// Attached to no object, so a lookup for it must come back null.
struct OtherMarker : Component {};

TEST_F(WorldTest, GetComponentInChildrenSearchesSelfThenDescendants) {
  GameObject* root = world().Create("root");
  GameObject* a = Child(root, "a");
  GameObject* a1 = Child(a, "a1");
  GameObject* b = Child(root, "b");
  auto* in_a1 = a1->AddComponent<Marker>();
  auto* in_b = b->AddComponent<Marker>();
  EXPECT_EQ(root->GetComponent<Marker>(), nullptr);
  // a1 is two levels down and b only one, so a breadth-first search would return in_b.
  EXPECT_EQ(root->GetComponentInChildren<Marker>(), in_a1) << "depth first";
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(), (std::vector<Marker*>{in_a1, in_b}));
  EXPECT_EQ(root->GetComponentInChildren<OtherMarker>(), nullptr);
  a->SetActive(false);
  // a is inactive, which takes a1 out of the search though a1 was not switched off itself.
  EXPECT_EQ(root->GetComponentInChildren<Marker>(), in_b);
  EXPECT_EQ(root->GetComponentInChildren<Marker>(true), in_a1);
  EXPECT_EQ(in_a1->TypeName(), "Marker");
  EXPECT_EQ(&in_a1->transform(), &a1->transform());
}

TEST_F(WorldTest, LayersAreRegisteredOnceWithStableSlots) {
  EXPECT_EQ(Layers::NameToLayer("Default"), 0);
  EXPECT_EQ(Layers::LayerToName(0), "Default");
  const int walls = Layers::NameToLayer("WorldTestWalls");
  const int enemy = Layers::NameToLayer("WorldTestEnemy");
  // Checked before the shifts below, where a slot of -1 would be undefined behaviour.
  ASSERT_GT(walls, 0);
  ASSERT_GT(enemy, 0);
  EXPECT_NE(walls, enemy);
  EXPECT_EQ(Layers::NameToLayer("WorldTestWalls"), walls) << "a name keeps its slot";
  EXPECT_EQ(Layers::LayerToName(walls), "WorldTestWalls");
  EXPECT_EQ(Layers::GetMask({"WorldTestWalls", "WorldTestEnemy"}), (1U << walls) | (1U << enemy));
  // A mask has one bit per layer, so 32 is one past the last slot a 32-bit mask can hold.
  for (int bad : {-1, 32, 1000}) { EXPECT_EQ(Layers::LayerToName(bad), "") << bad; }
  EXPECT_EQ(Layers::NameToLayer(""), -1);

  GameObject* go = world().Create("go");
  go->SetLayer(enemy);
  go->SetLayer(32);  // refused with an error naming the object
  EXPECT_EQ(go->layer(), enemy);
  EXPECT_TRUE(LogContains("\"go\""));
}

}  // namespace
}  // namespace eng::test
