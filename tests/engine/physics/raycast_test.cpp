// Ray casts: exact entry distance and normal through moved, scaled, rotated and parented
// objects of every shape; the nearest collider of the asked layers; colliders left out while
// disabled, inactive or destroyed; triggers; queries that must find nothing.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/tags_layers.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/sphere_collider.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

// Casts rays at colliders in a live engine fixture and compares the hits with distances and
// normals worked out by hand. The shape table gives each row a builder, a ray and the expected
// result; one test runs the rows in turn and destroys the target after each, so the next starts
// with an empty world. The other tests place named boxes with Box and compare names through
// HitName. They change layers, transforms, active state or trigger flags between queries, mostly
// without a Step, as a query must see such changes at once.
constexpr float kTol = 1e-4F;

class Raycast : public ::testing::Test, public EngineFixture {
 protected:
  // Makes a box of side 1, so for a ray along z the near face lies 0.5 before pos.
  GameObject* Box(const std::string& name, const glm::vec3& pos, const std::string& layer = "Default") {
    GameObject* go = world().Create(name);
    go->transform().SetPosition(pos);
    go->SetLayer(Layers::NameToLayer(layer));
    go->AddComponent<BoxCollider>();
    return go;
  }
  // Turns a miss into "(none)", so hits and misses are both checked as text, with no empty
  // optional read.
  static std::string HitName(const std::optional<RaycastHit>& hit) {
    return hit ? hit->gameObject->name() : std::string("(none)");
  }
};

// distance is in world units along the ray, whatever the length of direction; normal is compared
// only when a hit is expected.
struct ShapeCase {
  const char* label;
  // Builds the object to hit (world origin of the ray is (0, y, 0), along +z unless told).
  void (*build)(GameObject* root);
  glm::vec3 origin;
  glm::vec3 direction;
  std::optional<float> distance;  // none: a miss
  glm::vec3 normal;
};

const ShapeCase kShapeCases[] = {
    {"unit box",
     [](GameObject* g) {
       g->transform().SetPosition({0, 0, 5});
       g->AddComponent<BoxCollider>();
     },
     {0, 0, 0},
     {0, 0, 1},
     4.5F,
     {0, 0, -1}},
    {"direction need not be unit",
     [](GameObject* g) {
       // A direction of length 7 must still give 5 - 0.5 = 4.5, not a value divided by 7.
       g->transform().SetPosition({0, 0, 5});
       g->AddComponent<BoxCollider>();
     },
     {0, 0, 0},
     {0, 0, 7},
     4.5F,
     {0, 0, -1}},
    {"box scaled on z",
     [](GameObject* g) {
       g->transform().SetPosition({0, 0, 10});
       g->transform().SetLocalScale({2, 2, 4});
       g->AddComponent<BoxCollider>();
     },
     {0, 0, 0},
     {0, 0, 1},
     8.0F,
     {0, 0, -1}},
    {"long box turned onto z",
     [](GameObject* g) {
       g->transform().SetPosition({0, 0, 5});
       g->transform().SetEulerAngles({0, 90, 0});
       // The quarter turn puts the side of 3 along z: 5 - 1.5 = 3.5.
       g->AddComponent<BoxCollider>()->SetSize({3, 1, 1});
     },
     {0, 0, 0},
     {0, 0, 1},
     3.5F,
     {0, 0, -1}},
    {"side face of a turned box",
     [](GameObject* g) {
       g->transform().SetPosition({5, 0, 0});
       g->transform().SetEulerAngles({0, 90, 0});
       g->AddComponent<BoxCollider>()->SetSize({3, 1, 1});
     },
     {0, 0, 0},
     {1, 0, 0},
     4.5F,
     {-1, 0, 0}},
    {"centre offset scales with the object",
     [](GameObject* g) {
       g->transform().SetPosition({0, 0, 5});
       g->transform().SetLocalScale({2, 2, 2});
       // The offset of 1 doubles to 2 and puts the centre at 7; the half size doubles to 1, so
       // entry is at 6.
       g->AddComponent<BoxCollider>()->SetCenter({0, 0, 1});
     },
     {0, 0, 0},
     {0, 0, 1},
     6.0F,
     {0, 0, -1}},
    {"child of a moved, scaled parent",
     [](GameObject* g) {
       g->transform().SetPosition({0, 0, 10});
       g->transform().SetLocalScale({2, 2, 2});
       GameObject* child = GameObject::Create("child");
       child->transform().SetParent(&g->transform(), false);
       // -1 under a parent scale of 2 puts the centre at 10 - 2 = 8; the child's half size becomes
       // 1, so entry is at 7.
       child->transform().SetLocalPosition({0, 0, -1});
       child->AddComponent<BoxCollider>();
     },
     {0, 0, 0},
     {0, 0, 1},
     7.0F,
     {0, 0, -1}},
    {"ray along a diagonal",
     [](GameObject* g) {
       g->transform().SetPosition({3, 0, 3});
       // The box covers 2 to 4 on x and z, so the ray meets the edge at (2, 0, 2), √(4 + 4) away.
       // Both faces are entered at the same distance there, and the x face gives the normal.
       g->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
     },
     {0, 0, 0},
     {1, 0, 1},
     std::sqrt(8.0F),
     {-1, 0, 0}},
    {"sphere grows by its largest scale",
     [](GameObject* g) {
       g->transform().SetPosition({0, 0, 5});
       g->transform().SetLocalScale({1, 3, 1});
       g->AddComponent<SphereCollider>();
     },
     {0, 0, 0},
     {0, 0, 1},
     3.5F,
     {0, 0, -1}},
    {"sphere grazed off centre",
     [](GameObject* g) {
       g->transform().SetPosition({0, 0, 5});
       // The ray passes 0.6 from the centre, so half the chord is √(1 - 0.36) = 0.8 and entry is
       // at 5 - 0.8 = 4.2. The normal points from the centre to that entry.
       g->AddComponent<SphereCollider>()->SetRadius(1);
     },
     {0, 0.6F, 0},
     {0, 0, 1},
     4.2F,
     {0, 0.6F, -0.8F}},
    {"capsule end on",
     [](GameObject* g) {
       g->transform().SetPosition({0, 0, 10});
       auto* c = g->AddComponent<CapsuleCollider>();
       c->SetDirection(2);
       c->SetHeight(4);
     },
     {0, 0, 0},
     {0, 0, 1},
     8.0F,
     {0, 0, -1}},
    {"capsule side",
     [](GameObject* g) {
       g->transform().SetPosition({0, 0, 5});
       // The straight part reaches from y = -1.5 to 1.5, so at 1.4 the ray still meets the side
       // and not a cap.
       g->AddComponent<CapsuleCollider>()->SetHeight(4);
     },
     {0, 1.4F, 0},
     {0, 0, 1},
     4.5F,
     {0, 0, -1}},
    {"capsule cap from above",
     [](GameObject* g) {
       g->transform().SetPosition({0, 0, 0});
       g->AddComponent<CapsuleCollider>()->SetHeight(4);
     },
     {0, 10, 0},
     {0, -1, 0},
     8.0F,
     {0, 1, 0}},
    {"capsule laid along x by its object's turn",
     [](GameObject* g) {
       g->transform().SetPosition({0, 0, 5});
       // The turn about z lays the capsule's y axis along x, so x = 1.4 is still on the straight
       // part.
       g->transform().SetEulerAngles({0, 0, 90});
       g->AddComponent<CapsuleCollider>()->SetHeight(4);
     },
     {1.4F, 0, 0},
     {0, 0, 1},
     4.5F,
     {0, 0, -1}},
    {"passes above a capsule's cap",
     [](GameObject* g) {
       g->transform().SetPosition({0, 0, 5});
       g->AddComponent<CapsuleCollider>()->SetHeight(4);
     },
     {0, 2.2F, 0},
     {0, 0, 1},
     std::nullopt,
     {}},
    {"box behind the origin",
     [](GameObject* g) {
       g->transform().SetPosition({0, 0, -5});
       g->AddComponent<BoxCollider>();
     },
     {0, 0, 0},
     {0, 0, 1},
     std::nullopt,
     {}},
    {"origin inside the box",
     [](GameObject* g) {
       // A ray that starts inside a box reports no hit, not even the far face at z = 2.
       g->AddComponent<BoxCollider>()->SetSize({4, 4, 4});
     },
     {0, 0, 0},
     {0, 0, 1},
     std::nullopt,
     {}},
    {"parallel to a face, outside it",
     [](GameObject* g) {
       // The top face is at y = 0.5; the ray runs 0.01 above it and has no y part to bring it
       // nearer.
       g->transform().SetPosition({0, 0, 5});
       g->AddComponent<BoxCollider>();
     },
     {0, 0.51F, 0},
     {0, 0, 1},
     std::nullopt,
     {}},
};

TEST_F(Raycast, EntryPointAndNormalOfEachShapeAndTransform) {
  for (const ShapeCase& c : kShapeCases) {
    SCOPED_TRACE(c.label);
    GameObject* root = world().Create("target");
    c.build(root);
    const auto hit = Physics::Raycast(c.origin, c.direction);
    // Past this line both optionals are set or both are empty, so *c.distance is valid inside the
    // if.
    ASSERT_EQ(hit.has_value(), c.distance.has_value());
    if (hit) {
      EXPECT_NEAR(hit->distance, *c.distance, kTol);
      const glm::vec3 expected_point = c.origin + glm::normalize(c.direction) * *c.distance;
      EXPECT_LT(glm::length(hit->point - expected_point), kTol);
      EXPECT_LT(glm::length(hit->normal - c.normal), kTol)
          << hit->normal.x << " " << hit->normal.y << " " << hit->normal.z;
      EXPECT_EQ(hit->collider->gameObject(), hit->gameObject);
      EXPECT_TRUE(hit->gameObject == root || hit->gameObject->transform().parent() == &root->transform());
    }
    // Destroyed and stepped so that this shape cannot stand in the next row's ray.
    GameObject::Destroy(root);
    Step();
  }
}

TEST_F(Raycast, NearestColliderOfTheAskedLayersWithinTheDistance) {
  // Near faces lie at 4.5, 2.5 and 7.5. The wall is neither first nor last made, so creation order
  // cannot give the right answer.
  Box("enemy near", {0, 0, 5}, "Enemy");
  Box("wall", {0, 0, 3}, "Walls");
  Box("enemy far", {0, 0, 8}, "Enemy");
  const glm::vec3 o(0.0F);
  const glm::vec3 fwd(0, 0, 1);
  const uint32_t enemy = Layers::GetMask({"Enemy"});

  EXPECT_EQ(HitName(Physics::Raycast(o, fwd, 100, enemy)), "enemy near");
  EXPECT_EQ(HitName(Physics::Raycast(o, fwd, 100, Layers::GetMask({"Walls", "Enemy"}))), "wall");
  EXPECT_EQ(HitName(Physics::Raycast(o, fwd, 100)), "wall");
  EXPECT_EQ(HitName(Physics::Raycast(o, fwd, 100, Layers::GetMask({"Player"}))), "(none)");
  // The distance limit is inclusive: 4.5 reaches the face at 4.5 and 4.49 does not.
  EXPECT_EQ(HitName(Physics::Raycast(o, fwd, 4.49F, enemy)), "(none)");
  EXPECT_EQ(HitName(Physics::Raycast(o, fwd, 4.5F, enemy)), "enemy near");
  EXPECT_EQ(HitName(Physics::Raycast(o, -fwd, 100)), "(none)");

  const auto all = Physics::RaycastAll(o, fwd, 100, enemy);
  ASSERT_EQ(all.size(), 2U);
  EXPECT_EQ(all[0].gameObject->name(), "enemy near");
  EXPECT_EQ(all[1].gameObject->name(), "enemy far");
  EXPECT_NEAR(all[1].distance, 7.5F, kTol);
}

TEST_F(Raycast, FollowsMovesLayersAndSizesWithoutWaitingForAStep) {
  GameObject* a = Box("a", {0, 0, 5}, "Enemy");
  // The step runs with a at z = 5; no later step is made, so the queries must notice the changes
  // themselves.
  Step();
  const uint32_t enemy = Layers::GetMask({"Enemy"});
  a->transform().SetPosition({0, 0, 20});
  auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, enemy);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 19.5F, kTol);

  a->GetComponent<BoxCollider>()->SetSize({1, 1, 3});
  hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, enemy);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 18.5F, kTol);

  a->SetLayer(Layers::NameToLayer("Walls"));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, enemy));
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, Layers::GetMask({"Walls"})));
}

TEST_F(Raycast, DisabledInactiveAndDestroyedCollidersAreLeftOut) {
  GameObject* parent = world().Create("parent");
  GameObject* near = Box("near", {0, 0, 3});
  near->transform().SetParent(&parent->transform());
  Box("far", {0, 0, 6});
  auto* collider = near->GetComponent<BoxCollider>();
  auto nearest = [] { return HitName(Physics::Raycast({0, 0, 0}, {0, 0, 1})); };

  ASSERT_EQ(nearest(), "near");
  collider->SetEnabled(false);
  EXPECT_EQ(nearest(), "far");
  collider->SetEnabled(true);
  EXPECT_EQ(nearest(), "near");
  parent->SetActive(false);
  EXPECT_EQ(nearest(), "far");
  parent->SetActive(true);
  EXPECT_EQ(nearest(), "near");
  // A collider added to an inactive object stays out until the object is active.
  parent->SetActive(false);
  auto* extra = parent->AddComponent<BoxCollider>();
  // The offset puts the box at z 0.5 to 1.5: in front of "near", and clear of the ray's origin,
  // from inside which nothing would be hit.
  extra->SetCenter({0, 0, 1});
  EXPECT_EQ(nearest(), "far");
  EXPECT_FALSE(extra->IsRegistered());
  parent->SetActive(true);
  EXPECT_EQ(nearest(), "parent");

  // Destroying parent takes its child "near" along, so only the collider of "far" is counted
  // below.
  GameObject::Destroy(parent);
  Step();
  EXPECT_EQ(nearest(), "far");
  EXPECT_EQ(PhysicsWorld::Existing()->ColliderCount(), 1U);
}

TEST_F(Raycast, TriggersAreHitUnlessTheQueryIgnoresThem) {
  Box("trigger", {0, 0, 2})->GetComponent<BoxCollider>()->SetIsTrigger(true);
  Box("solid", {0, 0, 4});
  EXPECT_EQ(HitName(Physics::Raycast({0, 0, 0}, {0, 0, 1})), "trigger");
  EXPECT_EQ(HitName(Physics::Raycast({0, 0, 0}, {0, 0, 1}, Physics::Infinity, Physics::AllLayers,
                                     QueryTriggers::Ignore)),
            "solid");
}

TEST_F(Raycast, UnusableQueriesFindNothing) {
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));  // no collider yet: and no world is made
  EXPECT_EQ(PhysicsWorld::Existing(), nullptr);
  Box("box", {0, 0, 5});
  const float nan = std::nanf("");
  // Each row has one bad value: a zero or NaN direction, a NaN origin, or a NaN or negative limit.
  // The box is there to be hit, so the empty results come from that value.
  const struct {
    glm::vec3 origin, direction;
    float max_distance;
  } bad[] = {
      {{0, 0, 0}, {0, 0, 0}, 100}, {{0, 0, 0}, {0, 0, nan}, 100}, {{nan, 0, 0}, {0, 0, 1}, 100},
      {{0, 0, 0}, {0, 0, 1}, nan}, {{0, 0, 0}, {0, 0, 1}, -1},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(Physics::Raycast(b.origin, b.direction, b.max_distance));
    EXPECT_TRUE(Physics::RaycastAll(b.origin, b.direction, b.max_distance).empty());
  }
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(Raycast, ObjectWithNonFinitePlacementIsLeftOutAndReported) {
  GameObject* a = Box("lost", {0, 0, 5});
  a->transform().SetPosition({0, 0, std::nanf("")});
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
  // The query and both steps run with the bad placement, but it is logged once in total.
  Step(2);
  EXPECT_EQ(LogCount("BoxCollider on \"lost\": its placement is not finite"), 1);
  // A finite position is enough to bring the collider back.
  a->transform().SetPosition({0, 0, 5});
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

}  // namespace
}  // namespace eng::test
