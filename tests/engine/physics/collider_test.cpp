// Collider bounds and closest points through rotation, scale and centre offsets; prefab
// properties and their errors; refused setter values; the per-engine physics world.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/asset_error.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/prefab.h"
#include "engine/assets/property_reader.h"
#include "engine/core/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/sphere_collider.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

// Checks colliders inside a live engine fixture: world-space bounds under rotation, scale and
// offset, closest points on those bounds, properties read from prefab JSON, and refused values.
// Most tests build a GameObject in the fixture's world, add a collider and compare what it reports
// with numbers worked out by hand. Colliders enter the PhysicsWorld of the engine that is current,
// so the last test nests a second fixture to show that two worlds do not mix.
constexpr float kTol = 1e-4F;

void ExpectVec(const glm::vec3& actual, const glm::vec3& expected) {
  // A NaN in actual makes the length NaN, and NaN is not less than kTol, so it fails as well.
  EXPECT_LT(glm::length(actual - expected), kTol)
      << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
      << expected.y << ", " << expected.z << ")";
}

class Colliders : public ::testing::Test, public EngineFixture {};

TEST_F(Colliders, BoundsOfTurnedScaledAndOffsetShapes) {
  const float r2 = std::sqrt(2.0F);
  const struct {
    const char* label;
    std::function<Collider*(GameObject*)> build;
    // extents are half sizes, measured along the world axes.
    glm::vec3 center, extents;
  } cases[] = {
      {"box turned a quarter about y, scaled, centre offset on y",
       [](GameObject* g) {
         g->transform().SetPosition({10, 0, 0});
         g->transform().SetEulerAngles({0, 90, 0});
         // Half size (1, 0.5, 0.5) times the scale is (1, 1, 1.5), and the quarter turn swaps x
         // and z to give (1.5, 1, 1). The offset of 1 on y doubles with the scale, so the centre
         // is (10, 2, 0).
         g->transform().SetLocalScale({1, 2, 3});
         auto* b = g->AddComponent<BoxCollider>();
         b->SetSize({2, 1, 1});
         b->SetCenter({0, 1, 0});
         return b;
       },
       {10, 2, 0},
       {1.5F, 1, 1}},
      {"box turned an eighth about y",
       [](GameObject* g) {
         // With half sizes of 1, the reach on x is cos 45° + sin 45° = √2, and the same on z.
         g->transform().SetEulerAngles({0, 45, 0});
         auto* b = g->AddComponent<BoxCollider>();
         b->SetSize({2, 2, 2});
         return b;
       },
       {0, 0, 0},
       {r2, 1, r2}},
      {"box turned half about y moves its centre offset",
       [](GameObject* g) {
         g->transform().SetPosition({10, 0, 0});
         // The half turn sends the offset (1, 0, 0) to (-1, 0, 0), so the centre is at 10 - 1 = 9.
         g->transform().SetEulerAngles({0, 180, 0});
         auto* b = g->AddComponent<BoxCollider>();
         b->SetCenter({1, 0, 0});
         return b;
       },
       {9, 0, 0},
       {0.5F, 0.5F, 0.5F}},
      {"negative scale and size count by magnitude",
       [](GameObject* g) {
         g->transform().SetLocalScale({-2, 1, 1});
         auto* b = g->AddComponent<BoxCollider>();
         // 0.5 × |-1| × |-2| = 1 on x; the signs must not give negative extents.
         b->SetSize({-1, 1, 1});
         return b;
       },
       {0, 0, 0},
       {1, 0.5F, 0.5F}},
      {"sphere in a stretched object",
       [](GameObject* g) {
         g->transform().SetPosition({0, 1, 0});
         // A sphere stays round and takes the largest scale: 0.5 × 3 = 1.5 on all axes.
         g->transform().SetLocalScale({1, 3, 1});
         return g->AddComponent<SphereCollider>();
       },
       {0, 1, 0},
       {1.5F, 1.5F, 1.5F}},
      {"capsule along x",
       [](GameObject* g) {
         auto* c = g->AddComponent<CapsuleCollider>();
         c->SetDirection(0);
         // The height includes both caps, so the half length is 4 / 2 = 2.
         c->SetHeight(4);
         return c;
       },
       {0, 0, 0},
       {2, 0.5F, 0.5F}},
      {"capsule shorter than its width is a sphere",
       [](GameObject* g) {
         auto* c = g->AddComponent<CapsuleCollider>();
         // 0.2 is less than the width 2 × 0.5, so the radius alone sets the extents.
         c->SetHeight(0.2F);
         return c;
       },
       {0, 0, 0},
       {0.5F, 0.5F, 0.5F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    GameObject* g = world().Create("shape");
    const Bounds b = c.build(g)->bounds();
    ExpectVec(b.center, c.center);
    ExpectVec(b.extents, c.extents);
    ExpectVec(b.size(), c.extents * 2.0F);
    ExpectVec(b.min(), c.center - c.extents);
    ExpectVec(b.max(), c.center + c.extents);
  }
}

TEST_F(Colliders, ContainsAndClosestPointOnBoundsOfATurnedScaledBox) {
  GameObject* g = world().Create("car");
  g->transform().SetPosition({10, 0, 0});
  g->transform().SetEulerAngles({0, 90, 0});
  g->transform().SetLocalScale({1, 2, 3});
  auto* box = g->AddComponent<BoxCollider>();
  box->SetSize({2, 1, 1});
  box->SetCenter({0, 1, 0});  // bounds: (8.5, 1, -1) .. (11.5, 3, 1)
  const Bounds b = box->bounds();

  // Bounds include their surface: the corner (11.5, 3, 1) counts as inside. An outside point is
  // clamped on each axis separately, so (10, 10, -5) goes to (10, 3, -1), and an inside point
  // comes back unchanged.
  const struct {
    glm::vec3 point;
    bool inside;
    glm::vec3 closest;
  } cases[] = {
      {{10, 2, 0}, true, {10, 2, 0}},     {{11.5F, 3, 1}, true, {11.5F, 3, 1}},
      {{20, 2, 0}, false, {11.5F, 2, 0}}, {{10, 10, -5}, false, {10, 3, -1}},
      {{0, -4, 4}, false, {8.5F, 1, 1}},  {{11.6F, 2, 0}, false, {11.5F, 2, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(b.Contains(c.point), c.inside);
    ExpectVec(box->ClosestPointOnBounds(c.point), c.closest);
  }
  // Bounds follow the transform at once, also while the collider is disabled.
  box->SetEnabled(false);
  g->transform().SetPosition({0, 0, 0});
  ExpectVec(box->bounds().center, {0, 2, 0});
}

TEST_F(Colliders, PrefabPropertiesAndTheirErrors) {
  RegisterPhysicsComponents();
  RegisterPhysicsComponents();  // idempotent
  for (const char* name : {"BoxCollider", "SphereCollider", "CapsuleCollider"}) {
    auto made = ComponentRegistry::Create(name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(made->TypeName(), name);
  }

  auto capsule = ComponentRegistry::Create("CapsuleCollider");
  // Direction 2 and radius 0.3 differ from a new capsule's 1 and 0.5, so a property that was
  // skipped would show.
  capsule->ReadProperties(PropertyReader::Parse(
      R"({"center": [0, 1, 0], "isTrigger": true, "radius": 0.3, "height": 1.8, "direction": 2})",
      "enemy.prefab"));
  const auto& c = dynamic_cast<const CapsuleCollider&>(*capsule);
  EXPECT_EQ(c.center(), glm::vec3(0, 1, 0));
  EXPECT_TRUE(c.isTrigger());
  EXPECT_FLOAT_EQ(c.radius(), 0.3F);
  EXPECT_FLOAT_EQ(c.height(), 1.8F);
  EXPECT_EQ(c.direction(), 2);

  // 1e39 fits a double but not a float, whose largest value is about 3.4e38, so it has to be
  // refused like a wrong type or a wrong count of elements. Direction 3 has the right type but
  // lies outside 0 to 2.
  const struct {
    const char* type;
    const char* json;
    const char* error;
  } bad[] = {
      {"CapsuleCollider", R"({"direction": 3})", "'direction'"},
      {"CapsuleCollider", R"({"height": "tall"})", "height"},
      {"BoxCollider", R"({"size": [1, 2]})", "size"},
      {"BoxCollider", R"({"size": [1, 1e39, 1]})", "'size'"},
      {"SphereCollider", R"({"radius": [1]})", "radius"},
      {"SphereCollider", R"({"center": 5})", "center"},
      {"BoxCollider", R"({"isTrigger": 1})", "isTrigger"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.json);
    auto comp = ComponentRegistry::Create(b.type);
    // Parse and ReadProperties run inside one lambda, so an AssetError from either counts.
    EXPECT_THAT([&] { comp->ReadProperties(PropertyReader::Parse(b.json, "wall.prefab")); },
                ::testing::ThrowsMessage<AssetError>(::testing::HasSubstr(b.error)));
  }
}

TEST_F(Colliders, RefusedSetterValuesKeepTheOldValueAndSaySo) {
  GameObject* g = world().Create("crate");
  auto* box = g->AddComponent<BoxCollider>();
  // One NaN component refuses the whole vector; the size stays at the default (1, 1, 1).
  box->SetSize({std::nanf(""), 1, 1});
  EXPECT_EQ(box->size(), glm::vec3(1.0F));
  EXPECT_TRUE(LogContains("BoxCollider on \"crate\": size must be finite"));
  auto* capsule = g->AddComponent<CapsuleCollider>();
  capsule->SetDirection(3);
  EXPECT_EQ(capsule->direction(), 1);
  EXPECT_TRUE(LogContains("CapsuleCollider on \"crate\": direction 3 is not 0 (x), 1 (y) or 2 (z)"));
  capsule->SetRadius(std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(capsule->radius(), 0.5F);

  // A collider made from a prefab names the prefab too, on every object of the instance.
  RegisterPhysicsComponents();
  // The collider sits on a child and not on the root, so the prefab's name must reach nested
  // objects.
  const PrefabTemplate tmpl = PrefabTemplate::Parse(
      R"({"root": {"name": "stack", "children": [{"name": "crate", "components": [{"type": "BoxCollider"}]}]}})",
      "Scene/crates.prefab");
  GameObject* stack = tmpl.Instantiate();
  auto* made = stack->transform().Find("crate")->gameObject()->GetComponent<BoxCollider>();
  ASSERT_NE(made, nullptr);
  made->SetSize({1, std::nanf(""), 1});
  EXPECT_TRUE(LogContains("BoxCollider on \"crate\" (Scene/crates.prefab): size must be finite"));
  EXPECT_EQ(stack->sourceFile(), "Scene/crates.prefab");
}

TEST_F(Colliders, EachEngineHasItsOwnWorldMadeByTheFirstCollider) {
  EXPECT_EQ(PhysicsWorld::Existing(), nullptr);
  world().Create("a")->AddComponent<BoxCollider>();
  PhysicsWorld* outer = PhysicsWorld::Existing();
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->ColliderCount(), 1U);
  {
    EngineFixture inner;  // the current engine while it lives
    EXPECT_EQ(PhysicsWorld::Existing(), nullptr);
    inner.world().Create("b")->AddComponent<BoxCollider>();
    EXPECT_NE(PhysicsWorld::Existing(), outer);
    // Both boxes stand at the origin of their own world, on the path of this ray, so the name
    // shows which world answered.
    const auto hit = Physics::Raycast({0, 0, -5}, {0, 0, 1}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject->name(), "b");
  }
  // The inner fixture has ended, so the outer engine is current again and still has its world.
  EXPECT_EQ(PhysicsWorld::Existing(), outer);
  const auto hit = Physics::Raycast({0, 0, -5}, {0, 0, 1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject->name(), "a");
}

}  // namespace
}  // namespace eng::test
