// The ray, collider and animator helpers of CommonUtils against real colliders and clips.
#include <memory>

#include <gtest/gtest.h>

#include "client/utils/common_utils.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/tags_layers.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/sphere_collider.h"
#include "tests/support/engine_fixture.h"

namespace game {
namespace {

// Checks the ray, inside-test, radius and clip-length helpers by building real scene objects and
// comparing the helpers' answers with distances worked out from sizes and positions. The first
// test places two boxes on one line of sight, so that layer mask and reach alone decide which is
// found. The others move a probe point across the edge of a widened shape, or ask one animator
// before and after it gets its controller. Objects are made through the engine fixture the class
// derives from, and Box sets layer, position and size before handing one back.
class ColliderHelpers : public ::testing::Test, public eng::test::EngineFixture {
 protected:
  eng::GameObject* Box(const char* name, glm::vec3 pos, glm::vec3 size, const char* layer) {
    eng::GameObject* go = eng::GameObject::Create(name);
    go->SetLayer(eng::Layers::NameToLayer(layer));
    go->transform().SetPosition(pos);
    go->AddComponent<eng::BoxCollider>()->SetSize(size);
    return go;
  }
};

TEST_F(ColliderHelpers, RaysFindTheBoxOfTheAskedLayersAndANegativeMaskMeansWallOrGround) {
  eng::GameObject* wall = Box("wall", {0, 0, 10}, {4, 4, 1}, "WallOrGround");
  eng::GameObject* crate = Box("crate", {0, 0, 5}, {1, 1, 1}, "Default");

  // The crate stands nearer on the same line, yet the wall is returned because the crate's Default
  // layer is not in the mask that -1 stands for.
  EXPECT_EQ(CommonUtils::GetRayHitBoxCollider({0, 0, 0}, {0, 0, 1}, -1),
            wall->GetComponent<eng::BoxCollider>());
  // The shift keeps the mask from turning negative in the cast to int; a negative value would
  // select wall or ground and return the wall instead.
  EXPECT_EQ(
      CommonUtils::GetRayHitBoxCollider({0, 0, 0}, {0, 0, 1}, static_cast<int>(eng::Physics::AllLayers >> 1)),
      crate->GetComponent<eng::BoxCollider>())
      << "the nearest collider of the mask";
  EXPECT_EQ(CommonUtils::GetRayHitBoxCollider({0, 0, 0}, {0, 0, -1}, -1), nullptr);

  const eng::RaycastHit hit = CommonUtils::GetRayHitInfo({0, 0, 0}, {0, 0, 1}, 20.0F, -1);
  ASSERT_NE(hit.collider, nullptr);
  // The wall is centred at z 10 and is 1 deep, so its near face is at 10 - 0.5 = 9.5.
  EXPECT_NEAR(hit.distance, 9.5F, 1e-4F);
  // The crate's face at 4.5 is within this reach of 5, but its layer is not asked for, and the
  // wall's face at 9.5 is too far.
  EXPECT_EQ(CommonUtils::GetRayHitInfo({0, 0, 0}, {0, 0, 1}, 5.0F, -1).collider, nullptr) << "out of reach";
}

TEST_F(ColliderHelpers, InsideTestsWidenBoxesAndSpheresByTheRadius) {
  eng::GameObject* box = Box("box", {0, 0, 0}, {2, 2, 2}, "Default");
  const auto* box_collider = box->GetComponent<eng::BoxCollider>();
  // Half the box plus the radius reaches 1 + 0.5 = 1.5 along x, so 1.4 is inside, while 1.5 on the
  // next line is not.
  EXPECT_TRUE(CommonUtils::IsInsider({1.4F, 50, 0}, 0.5F, box_collider)) << "y is ignored";
  EXPECT_FALSE(CommonUtils::IsInsider({1.5F, 0, 0}, 0.5F, box_collider)) << "the widened edge is outside";

  eng::GameObject* ball = eng::GameObject::Create("ball");
  ball->transform().SetPosition({10, 0, 0});
  auto* sphere = ball->AddComponent<eng::SphereCollider>();
  sphere->SetRadius(1.0F);
  // The reach is 1 + 0.5 = 1.5 from the centre at x 10. Unlike the box, the sphere includes its
  // edge.
  EXPECT_TRUE(CommonUtils::IsInsider({11.5F, 0, 0}, 0.5F, sphere, false)) << "on the reach counts";
  // The offset (1, 3, 0) is about 3.16 long, beyond 1.5. With the flag set to true, height is
  // dropped and the remaining 1 is within reach.
  EXPECT_FALSE(CommonUtils::IsInsider({11.0F, 3, 0}, 0.5F, sphere, false));
  EXPECT_TRUE(CommonUtils::IsInsider({11.0F, 3, 0}, 0.5F, sphere, true));
  // The cast gives the null a collider type for overload resolution; a null collider contains no
  // point.
  EXPECT_FALSE(CommonUtils::IsInsider({0, 0, 0}, 0.5F, static_cast<const eng::Collider*>(nullptr), true));

  eng::GameObject* actor = eng::GameObject::Create("actor");
  // An object without a collider falls back to 0.5.
  EXPECT_FLOAT_EQ(CommonUtils::GetRadiusOfSceneObject(actor), 0.5F);
  actor->transform().SetLocalScale({2, 1, 1});
  actor->AddComponent<eng::CapsuleCollider>()->SetRadius(0.3F);
  // The capsule's own radius is multiplied by the object's scale: 0.3 * 2 = 0.6.
  EXPECT_FLOAT_EQ(CommonUtils::GetRadiusOfSceneObject(actor), 0.6F);
}

TEST_F(ColliderHelpers, AnimatorClipLengthsByName) {
  auto controller = std::make_shared<eng::AnimatorController>();
  controller->AddClip(std::make_shared<const eng::AnimationClip>(
      eng::AnimationClip::Parse(R"({"name": "up2", "length": 0.4, "tracks": []})", "test")));
  eng::GameObject* go = eng::GameObject::Create("player");
  auto* animator = go->AddComponent<eng::Animator>();
  EXPECT_FLOAT_EQ(CommonUtils::GetDefaultAnimTimeLength(animator, "up2"), 0.0F) << "no controller yet";
  animator->SetController(controller);
  EXPECT_FLOAT_EQ(CommonUtils::GetDefaultAnimTimeLength(animator, "up2"), 0.4F);
  EXPECT_FLOAT_EQ(CommonUtils::GetDefaultAnimTimeLength(animator, "missing"), 0.0F);
  EXPECT_FLOAT_EQ(CommonUtils::GetDefaultAnimTimeLength(nullptr, "up2"), 0.0F);
}

}  // namespace
}  // namespace game
