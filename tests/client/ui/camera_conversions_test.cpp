// World points through the main camera into UI coordinates and back, at a content scale of 2.
#include <gtest/gtest.h>

#include <memory>

#include "client/utils/pos_helper.h"
#include "client/utils/ui_kit_extends.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_graph.h"
#include "tests/client/ui/ui_client_fixture.h"

namespace clientui_test {

using game::PosHelper;
using game::UiKitExtends;

// A 1280 x 2272 screen: the root's content scale is 2, root size stays 640 x 1136.
class CameraConversionsTest : public UiClientTest {
 protected:
  // Both sides are twice the design size: 1280 / 640 and 2272 / 1136 are both 2.
  CameraConversionsTest() : UiClientTest(NotBooted(1280, 2272)) { root().SetContentScaleFactor(640, 1136); }

  // Name and tag are separate arguments because the tests need both: the conversions use a camera
  // tagged MainCamera, while FindCamera is given the object's name.
  eng::Camera* MakeCamera(const char* name, const char* tag) {
    eng::GameObject* go = eng::GameObject::Create(name);
    go->SetTag(tag);
    auto* camera = go->AddComponent<eng::Camera>();
    // Half of 90 degrees is 45, whose tangent is 1, so at depth 10 the view reaches 10 units from
    // its axis in the direction the angle spans.
    camera->SetFieldOfView(90.0F);
    return camera;
  }
};

TEST_F(CameraConversionsTest, AWorldPointAheadOfTheCameraLandsInTheMiddleOfTheRoot) {
  MakeCamera("Main Camera", "MainCamera");
  // The point lies on the camera's axis, so it lands at half of 1280 and half of 2272. The z
  // result is the distance ahead of the camera, not a screen measure.
  const glm::vec3 screen = PosHelper::GetScreenPointOf3DWorldPos({0, 0, 10});
  EXPECT_NEAR(screen.x, 640.0F, 1e-3F);
  EXPECT_NEAR(screen.y, 1136.0F, 1e-3F);
  EXPECT_NEAR(screen.z, 10.0F, 1e-4F);

  // The same point in UI units is the screen position divided by the scale of 2, which gives 320
  // and 568.
  const eng::ui::Vec2 ui = PosHelper::GetUiScreenPosBy3DWorldPos({0, 0, 10});
  EXPECT_NEAR(ui.x, 320.0F, 1e-3F);
  EXPECT_NEAR(ui.y, 568.0F, 1e-3F);

  // Up in the world is up on the screen, so smaller UI y.
  EXPECT_LT(PosHelper::GetUiScreenPosBy3DWorldPos({0, 2, 10}).y, 568.0F);

  auto parent = std::make_shared<eng::ui::UIGraph>();
  parent->SetXY(100, 200);
  root().AddChild(parent);
  // The local position is relative to the parent's corner at (100, 200): 320 - 100 = 220 and 568 -
  // 200 = 368.
  const eng::ui::Vec2 local = PosHelper::GetUiLocalPosBy3DWorldPos({0, 0, 10}, *parent);
  EXPECT_NEAR(local.x, 220.0F, 1e-3F);
  EXPECT_NEAR(local.y, 368.0F, 1e-3F);

  eng::GameObject* target = eng::GameObject::Create("target");
  target->transform().SetPosition({0, 0, 10});
  const eng::ui::Vec2 via_object = UiKitExtends::ToUIGlobalXY(*target);
  EXPECT_NEAR(via_object.x, 320.0F, 1e-3F);
  EXPECT_NEAR(via_object.y, 568.0F, 1e-3F);
}

TEST_F(CameraConversionsTest, AUiObjectMapsBackToTheWorldAtADepth) {
  MakeCamera("Main Camera", "MainCamera");
  auto marker = std::make_shared<eng::ui::UIGraph>();
  marker->SetXY(320, 568);
  root().AddChild(marker);
  // A UI position fixes only a line of sight, so the caller supplies the depth that picks one
  // point on it.
  const glm::vec3 world = PosHelper::Get3DWorldPosByUiObject(*marker, 10.0F);
  EXPECT_NEAR(world.x, 0.0F, 1e-3F);
  EXPECT_NEAR(world.y, 0.0F, 1e-3F);
  EXPECT_NEAR(world.z, 10.0F, 1e-3F);
  const glm::vec3 same = UiKitExtends::GetWorldPos(*marker, 10.0F);
  EXPECT_NEAR(glm::length(same - world), 0.0F, 1e-4F);
}

TEST_F(CameraConversionsTest, CamerasAreFoundByNameAndAMissingMainCameraIsReported) {
  // With no camera the conversion returns the zero vector and logs, so a zero result alone doesn't
  // tell a caller that it failed.
  EXPECT_EQ(PosHelper::GetScreenPointOf3DWorldPos({0, 0, 10}), glm::vec3(0.0F));
  EXPECT_TRUE(LogContains("no main camera"));
  eng::Camera* effect = MakeCamera("OnlyEffectCamera", "Untagged");
  EXPECT_EQ(UiKitExtends::FindCamera("OnlyEffectCamera"), effect);
  effect->SetEnabled(false);
  EXPECT_EQ(UiKitExtends::FindCamera("OnlyEffectCamera"), nullptr) << "disabled cameras are skipped";
  EXPECT_EQ(UiKitExtends::FindCamera("nobody"), nullptr);
}

}  // namespace clientui_test
