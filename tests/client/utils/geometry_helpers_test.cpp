// Placement and geometry helpers over scene objects and vectors.
#include <set>

#include <gtest/gtest.h>

#include "client/utils/common_utils.h"
#include "client/utils/scene_object_extends.h"
#include "client/utils/vector3_extends.h"
#include "engine/core/engine.h"

namespace game {
namespace {

// Checks the rectangle, time text, random pick, angle, child search and aiming helpers against
// hand-computed results. Pure value helpers are called directly, while the hierarchy and player
// tests first create objects in the engine that the fixture holds. Google Test builds a new
// fixture for each test, so every test starts with its own engine, and the check for a missing
// player relies on that. Random helpers are sampled repeatedly and judged by the set of values
// seen or by a distance they must keep.
class GeometryHelpers : public ::testing::Test {
 protected:
  eng::Engine engine_{eng::EngineOptions{.screen_width = 640, .screen_height = 1136}};
};

TEST_F(GeometryHelpers, RectIncludesItsBoundsAroundTheCentre) {
  const eng::Rect rect{100, 50, 40, 20};
  // The rectangle is given by centre and full size, so it spans x 80 to 120 and y 40 to 60.
  EXPECT_TRUE(CommonUtils::IsRectInclude(rect, {120, 60, 0}));  // exactly on the corner
  EXPECT_TRUE(CommonUtils::IsRectInclude(rect, {100, 50, 0}));
  EXPECT_FALSE(CommonUtils::IsRectInclude(rect, {120.5F, 50, 0}));
  EXPECT_FALSE(CommonUtils::IsRectInclude(rect, {100, 39, 0}));
}

TEST_F(GeometryHelpers, TimeTextAndRandomPicksFromSettings) {
  EXPECT_EQ(CommonUtils::GetFormetTimeStr(59), "00:59");
  EXPECT_EQ(CommonUtils::GetFormetTimeStr(3725), "60:05");
  EXPECT_EQ(CommonUtils::GetFormetTimeStr(61), "01:01");

  EXPECT_EQ(CommonUtils::GetRandomFromSettingStr("5"), 5);
  std::set<int> seen;
  // With three possible values, 200 draws miss one of them with a chance of about 1 in 10^35, so
  // the exact set can be compared.
  for (int i = 0; i < 200; ++i) { seen.insert(CommonUtils::GetRandomFromSettingStr("2#5")); }
  EXPECT_EQ(seen, (std::set<int>{2, 3, 4})) << "the upper end is excluded";

  // -1 marks an empty list here, so it can't be told apart from a picked element that is -1.
  EXPECT_EQ(CommonUtils::GetRandomFromArr({}), -1);
  EXPECT_EQ(CommonUtils::GetRandomFromArr({8}), 8);
  EXPECT_EQ(CommonUtils::GetRangeDataOfTwo(std::vector<int>{}), -1);
  EXPECT_EQ(CommonUtils::GetRangeDataOfTwo(std::vector<int>{3, 3}), 3);
  EXPECT_FLOAT_EQ(CommonUtils::GetRangeDataOfTwo(std::vector<float>{3.0F, 3.0F}), 3.0F);
  seen.clear();
  for (int i = 0; i < 200; ++i) { seen.insert(CommonUtils::GetRangeDataOfTwo(std::vector<int>{1, 3})); }
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3})) << "both ends are included";
}

TEST_F(GeometryHelpers, AnglesAreSignedByTheCrossProduct) {
  // Opposite vectors have a zero cross product and so no sign of their own; the helper reports
  // them on the negative side.
  EXPECT_EQ(CommonUtils::GetAngleOfTwoVector({1, 0, 0}, {-1, 0, 0}), -180);
  // x × z points down (y = -1), z × x points up.
  EXPECT_EQ(CommonUtils::GetAngleOfTwoVector({1, 0, 0}, {0, 0, 1}), -90);
  EXPECT_EQ(CommonUtils::GetAngleOfTwoVector({0, 0, 1}, {1, 0, 0}), 90);
  // Only the agreement of the two helpers is checked: the comparison must be true exactly when the
  // signed angle is positive.
  EXPECT_TRUE(CommonUtils::IsAngleABigThenB({1, 0, 0}, {0, 0, 1}) ==
              (CommonUtils::GetAngleOfTwoVector({1, 0, 0}, {0, 0, 1}) > 0));
  const glm::vec3 turned = CommonUtils::DirVector3RotateAngle({2, 0, 0}, -90);
  EXPECT_NEAR(turned.x, 0.0F, 1e-5F);
  // The turn keeps the length of 2. The absolute value leaves open to which side of z the vector
  // goes.
  EXPECT_NEAR(std::abs(turned.z), 2.0F, 1e-5F);
  // With true, height is left out: 3*3 + 4*4 = 25. With false, the height difference adds 5*5 and
  // gives 50.
  EXPECT_FLOAT_EQ(Vector3Extends::DistanceSquare({0, 5, 0}, {3, 0, 4}, true), 25.0F);
  EXPECT_FLOAT_EQ(Vector3Extends::DistanceSquare({0, 5, 0}, {3, 0, 4}, false), 50.0F);
  // The lists are compared without regard to order.
  EXPECT_TRUE(CommonUtils::IsTheSaveElemList(std::vector<int>{1, 2}, std::vector<int>{2, 1}));
  EXPECT_FALSE(CommonUtils::IsTheSaveElemList(std::vector<int>{1, 2}, std::vector<int>{2, 3}));
}

TEST_F(GeometryHelpers, ChildByNameSearchesEachSubtreeBeforeTheNextChild) {
  eng::GameObject* root = eng::GameObject::Create("root");
  eng::GameObject* first = eng::GameObject::Create("first");
  eng::GameObject* deep = eng::GameObject::Create("target");
  eng::GameObject* later = eng::GameObject::Create("target");
  // first is attached before later, so a depth-first search reaches deep, a grandchild, before the
  // direct child of the same name.
  first->transform().SetParent(&root->transform());
  deep->transform().SetParent(&first->transform());
  later->transform().SetParent(&root->transform());

  EXPECT_EQ(SceneObjectExtends::GetChildByName(root, "target"), deep);
  EXPECT_EQ(SceneObjectExtends::GetChildByName(root, "missing"), nullptr);

  SceneObjectExtends::SetChildrenLayer(root, 5);
  EXPECT_EQ(root->layer(), 0) << "the parent keeps its layer";
  EXPECT_EQ(first->layer(), 5);
  EXPECT_EQ(deep->layer(), 5);
  EXPECT_EQ(later->layer(), 5);

  SceneObjectExtends::DestroyChildren(&root->transform());
  // The child count is read only after a frame has run, which gives deferred destruction time to
  // take effect.
  engine_.RunFrame();
  EXPECT_EQ(root->transform().childCount(), 0);
}

TEST_F(GeometryHelpers, RandomPointsLieOnTheSphereAndTowardsPlayerPointsAtIt) {
  const glm::vec3 centre{1, 2, 3};
  for (int i = 0; i < 20; ++i) {
    EXPECT_NEAR(glm::length(SceneObjectExtends::GetAroundRandLocation(centre, 2.5F) - centre), 2.5F, 1e-4F);
  }
  eng::GameObject* enemy = eng::GameObject::Create("enemy");
  EXPECT_EQ(CommonUtils::GetTowardsPlayerDir(enemy), glm::vec3(0.0F)) << "no player yet";
  eng::GameObject* player = eng::GameObject::Create("player");
  player->SetTag("Player");
  player->transform().SetPosition({4, 0, 6});
  enemy->transform().SetPosition({1, 0, 2});
  // The result is the plain difference (4-1, 0, 6-2), with length 5; it is not normalised.
  EXPECT_EQ(CommonUtils::GetTowardsPlayerDir(enemy), glm::vec3(3, 0, 4));
}

}  // namespace
}  // namespace game
