// Transforms: the Euler convention (degrees, z then x then y, left-handed), LookRotation,
// world matrices through a hierarchy kept right after changes, and re-parenting.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

// Poses objects and builds rotations from angles and directions, then judges them by where axis
// vectors and points land, or by the dot of two quaternions. The free-function tests need no
// engine; the Hierarchy tests create their objects in the world of their own EngineFixture. Those
// tests are sequences: an expected pose rests on the setters run before it, so moving a line
// changes the later numbers. Near applies this tolerance to each component, SameRotation to the
// dot.
constexpr float kEps = 1e-4F;

::testing::AssertionResult Near(const glm::vec3& got, const glm::vec3& want) {
  if (glm::all(glm::epsilonEqual(got, want, kEps))) { return ::testing::AssertionSuccess(); }
  return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << ") want ("
                                       << want.x << ", " << want.y << ", " << want.z << ")";
}

// Same rotation (q and -q are the same).
::testing::AssertionResult SameRotation(const glm::quat& a, const glm::quat& b) {
  // For unit quaternions the dot is the cosine of half the angle between the rotations, so 1e-4
  // lets through about 1.6 degrees. That is much looser than Near with the same constant.
  if (std::fabs(std::fabs(glm::dot(a, b)) - 1.0F) < kEps) { return ::testing::AssertionSuccess(); }
  return ::testing::AssertionFailure() << "rotations differ, dot " << glm::dot(a, b);
}

TEST(Euler, SingleAxesFollowTheLeftHandedConvention) {
  struct Case {
    glm::vec3 euler;
    glm::vec3 forward;  // where +z goes
    glm::vec3 right;    // where +x goes
  };
  const Case cases[] = {
      {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},                                         // yaw right
      {{0, -90, 0}, {-1, 0, 0}, {0, 0, 1}},  {{90, 0, 0}, {0, -1, 0}, {1, 0, 0}},  // pitch down
      {{0, 0, 90}, {0, 0, 1}, {0, 1, 0}},                                          // roll: right turns up
      {{0, 180, 0}, {0, 0, -1}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    const glm::quat q = EulerToQuat(c.euler);
    EXPECT_TRUE(Near(q * glm::vec3(0, 0, 1), c.forward)) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
    EXPECT_TRUE(Near(q * glm::vec3(1, 0, 0), c.right)) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
  }
}

TEST(Euler, AxesApplyZThenXThenYAndRoundTrip) {
  // The -20 cannot read back as itself, since angles return in [0, 360), and 89 comes close to the
  // pitch of 90, where yaw and roll turn about the same axis.
  const glm::vec3 cases[] = {{30, 45, 60}, {-20, 200, 10}, {10, 0, 350}, {89, 10, 5}, {0, 0, 0}};
  for (const glm::vec3& e : cases) {
    // The rightmost factor acts on a vector first, so this product rolls, then pitches, then yaws.
    const glm::quat composed = EulerToQuat({0, e.y, 0}) * EulerToQuat({e.x, 0, 0}) * EulerToQuat({0, 0, e.z});
    EXPECT_TRUE(SameRotation(EulerToQuat(e), composed)) << e.x << " " << e.y << " " << e.z;
    const glm::vec3 back = QuatToEuler(EulerToQuat(e));
    // Compared as rotations, because different angle triples can describe the same turn.
    EXPECT_TRUE(SameRotation(EulerToQuat(back), EulerToQuat(e))) << e.x << " " << e.y << " " << e.z;
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0F);
      EXPECT_LT(back[i], 360.0F);
    }
  }
  EXPECT_TRUE(Near(QuatToEuler(EulerToQuat({0, -90, 0})), {0, 270, 0})) << "angles read back in [0, 360)";
}

TEST(LookRotationTest, TurnsPlusZOntoForward) {
  // {3, 4, 5} and {0, -2, 0} are not unit length, so length must not matter. The two vertical
  // directions are parallel to the usual up vector, whose cross product with them is zero.
  const glm::vec3 forwards[] = {{1, 0, 0}, {0, 0, -1}, {3, 4, 5}, {0, 1, 0}, {0, -2, 0}};
  for (const glm::vec3& f : forwards) {
    const glm::quat q = LookRotation(f);
    EXPECT_TRUE(Near(q * glm::vec3(0, 0, 1), glm::normalize(f)));
    EXPECT_NEAR(glm::length(q), 1.0F, kEps);
  }
  EXPECT_TRUE(Near(LookRotation({1, 0, 0}) * glm::vec3(0, 1, 0), {0, 1, 0})) << "up stays up";
  EXPECT_TRUE(SameRotation(LookRotation({0, 0, 0}), glm::quat(1, 0, 0, 0))) << "no direction: identity";
}

class Hierarchy : public ::testing::Test, public EngineFixture {};

TEST_F(Hierarchy, WorldPoseComposesAndFollowsAncestorChanges) {
  GameObject* parent = world().Create("parent");
  GameObject* child = world().Create("child");
  child->transform().SetParent(&parent->transform(), false);
  Transform& p = parent->transform();
  Transform& c = child->transform();
  p.SetLocalPosition({1, 2, 3});
  p.SetLocalEulerAngles({0, 90, 0});
  p.SetLocalScale({2, 2, 2});
  c.SetLocalPosition({1, 0, 0});
  // The offset (1, 0, 0) is scaled to (2, 0, 0), turned by the yaw to (0, 0, -2), then moved by
  // (1, 2, 3).
  EXPECT_TRUE(Near(c.position(), {1, 2, 1})) << "+x turned to -z, doubled";
  EXPECT_TRUE(Near(c.forward(), {1, 0, 0}));
  EXPECT_TRUE(Near(c.lossyScale(), {2, 2, 2}));

  // The cached matrix is recomputed once an ancestor moves.
  p.SetLocalPosition({0, 0, 0});
  EXPECT_TRUE(Near(c.position(), {0, 0, -2}));
  GameObject* grandchild = world().Create("grandchild");
  grandchild->transform().SetParent(&c, false);
  grandchild->transform().SetLocalPosition({0, 0, 1});
  // In the parent's space the point is (1, 0, 1); doubled it is (2, 0, 2), and the yaw of 90 takes
  // z to x and x to -z.
  EXPECT_TRUE(Near(grandchild->transform().position(), {2, 0, -2}));
  p.SetLocalEulerAngles({0, 0, 0});
  EXPECT_TRUE(Near(grandchild->transform().position(), {2, 0, 2}));

  // World setters invert the parent's pose.
  c.SetPosition({5, 5, 5});
  EXPECT_TRUE(Near(c.position(), {5, 5, 5}));
  // The parent now sits at the origin, unrotated, with scale 2, so 5 / 2 = 2.5 on each axis.
  EXPECT_TRUE(Near(c.localPosition(), {2.5F, 2.5F, 2.5F}));
  c.SetEulerAngles({0, 45, 0});
  EXPECT_TRUE(Near(c.eulerAngles(), {0, 45, 0}));
  EXPECT_TRUE(Near(c.InverseTransformPoint(c.TransformPoint({1, 2, 3})), {1, 2, 3}));
}

TEST_F(Hierarchy, SetParentKeepsTheWorldPoseOnlyWhenAsked) {
  GameObject* parent = world().Create("parent");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetEulerAngles({0, 90, 0});
  parent->transform().SetLocalScale({2, 2, 2});

  for (bool stays : {true, false}) {
    GameObject* go = world().Create("go");
    go->transform().SetPosition({1, 2, 3});
    go->transform().SetEulerAngles({0, 30, 0});
    go->transform().SetParent(&parent->transform(), stays);
    if (stays) {
      EXPECT_TRUE(Near(go->transform().position(), {1, 2, 3}));
      EXPECT_TRUE(Near(go->transform().eulerAngles(), {0, 30, 0}));
      // World scale 1 under a parent of scale 2 means the local scale had to become 0.5.
      EXPECT_TRUE(Near(go->transform().lossyScale(), {1, 1, 1}));
    } else {
      EXPECT_TRUE(Near(go->transform().localPosition(), {1, 2, 3}));
      // (1, 2, 3) doubled is (2, 4, 6), the yaw makes it (6, 4, -2), and adding the parent's
      // position gives (16, 4, -2).
      EXPECT_TRUE(Near(go->transform().position(), parent->transform().TransformPoint({1, 2, 3})));
    }
    // And back to the root: with stays the world pose is the new local pose.
    const glm::vec3 world_before = go->transform().position();
    go->transform().SetParent(nullptr, true);
    EXPECT_TRUE(Near(go->transform().localPosition(), world_before)) << stays;
    EXPECT_EQ(go->transform().parent(), nullptr);
  }
  // Both passes ended by detaching their object, so a child left here would be a stale entry in
  // the list.
  EXPECT_EQ(parent->transform().childCount(), 0);
}

TEST_F(Hierarchy, ChildrenListsSiblingOrderAndRefusesCycles) {
  GameObject* root = world().Create("root");
  GameObject* a = world().Create("a");
  GameObject* b = world().Create("b");
  a->transform().SetParent(&root->transform());
  b->transform().SetParent(&root->transform());
  EXPECT_EQ(root->transform().GetChild(1), &b->transform());
  EXPECT_EQ(b->transform().GetSiblingIndex(), 1);
  EXPECT_EQ(root->transform().GetChild(2), nullptr);
  EXPECT_EQ(root->transform().GetChild(-1), nullptr);
  EXPECT_EQ(b->transform().root(), &root->transform());

  root->transform().SetParent(&a->transform());  // a is below root: refused
  root->transform().SetParent(&root->transform());
  EXPECT_EQ(root->transform().parent(), nullptr);
  EXPECT_EQ(a->transform().parent(), &root->transform());
  // One message for the cycle and one for the self-parenting; the accepted calls log nothing with
  // this text.
  EXPECT_EQ(LogCount("SetParent"), 2);

  a->transform().SetParent(&b->transform());
  EXPECT_EQ(root->transform().childCount(), 1);
  EXPECT_TRUE(a->transform().IsChildOf(&root->transform()));
  EXPECT_EQ(b->transform().GetChild(0), &a->transform());
}

TEST_F(Hierarchy, LookAtTurnsTowardATarget) {
  GameObject* go = world().Create("eye");
  go->transform().SetPosition({0, 0, 0});
  go->transform().LookAt({0, 0, -5});
  EXPECT_TRUE(Near(go->transform().forward(), {0, 0, -1}));
  const glm::quat before = go->transform().rotation();
  go->transform().LookAt({0, 0, 0});  // its own position: rotation kept
  // The eye faces -z here, so falling back to the identity that LookRotation gives for a zero
  // direction would show.
  EXPECT_TRUE(SameRotation(go->transform().rotation(), before));
}

}  // namespace
}  // namespace eng::test
