// Billboards after a frame: forward along the line from the main camera (fully facing) or its
// level part with up kept on world up (upright), for cameras around, above and on the object.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/render/billboard.h"
#include "engine/render/camera.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

class BillboardTest : public ::testing::Test, public EngineFixture {
 protected:
  Camera* MakeMainCamera(const glm::vec3& pos) {
    GameObject* go = world().Create("main");
    go->SetTag(Camera::kMainCameraTag);
    go->transform().SetPosition(pos);
    return go->AddComponent<Camera>();
  }
  Billboard* MakeBillboard(const glm::vec3& pos, bool face_camera) {
    GameObject* go = world().Create("coin");
    go->transform().SetPosition(pos);
    go->transform().SetRotation(EulerToQuat({10.0F, 70.0F, 30.0F}));  // anything but facing
    auto* b = go->AddComponent<Billboard>();
    b->SetFaceCamera(face_camera);
    return b;
  }
};

void ExpectNear(const glm::vec3& got, const glm::vec3& want, const std::string& what) {
  for (int k = 0; k < 3; ++k) { EXPECT_NEAR(got[k], want[k], 1e-4F) << what << " axis " << k; }
}

TEST_F(BillboardTest, ForwardPointsFromTheCameraAfterAFrame) {
  struct Case {
    const char* what;
    glm::vec3 camera;
    bool face_camera;
    glm::vec3 forward;  // expected, world space
    glm::vec3 up;
  };
  const glm::vec3 obj{1.0F, 2.0F, 5.0F};
  const float s = 1.0F / std::sqrt(2.0F);
  const std::vector<Case> cases = {
      {"full, camera level behind", {1, 2, 0}, true, {0, 0, 1}, {0, 1, 0}},
      {"full, camera below at 45 degrees", {1, -3, 0}, true, {0, s, s}, {0, s, -s}},
      {"upright, camera below at 45 degrees", {1, -3, 0}, false, {0, 0, 1}, {0, 1, 0}},
      {"upright, camera to the side", {-4, 9, 5}, false, {1, 0, 0}, {0, 1, 0}},
  };
  MakeMainCamera({0, 0, 0});
  Billboard* b = MakeBillboard(obj, true);
  for (const Case& c : cases) {
    Camera::main()->transform().SetPosition(c.camera);
    b->SetFaceCamera(c.face_camera);
    Step();
    ExpectNear(b->transform().forward(), c.forward, c.what);
    ExpectNear(b->transform().up(), c.up, c.what);
  }
}

TEST_F(BillboardTest, DegenerateViewsLeaveAUsableRotation) {
  Camera* cam = MakeMainCamera({1, 9, 5});                         // straight above
  cam->transform().SetRotation(EulerToQuat({90.0F, 0.0F, 0.0F}));  // looking down, up along +z
  Billboard* full = MakeBillboard({1, 2, 5}, true);
  Step();
  ExpectNear(full->transform().forward(), {0, -1, 0}, "full, camera above");
  ExpectNear(full->transform().up(), cam->transform().up(), "full, camera above takes the camera's up");

  // Upright with the camera above, or any billboard on the camera: nothing to turn to.
  Billboard* upright = MakeBillboard({1, 2, 5}, false);
  Billboard* on_camera = MakeBillboard({1, 9, 5}, true);
  const glm::quat upright_before = upright->transform().rotation();
  const glm::quat on_before = on_camera->transform().rotation();
  Step();
  EXPECT_EQ(upright->transform().rotation(), upright_before);
  EXPECT_EQ(on_camera->transform().rotation(), on_before);

  // Without a main camera nothing moves either.
  cam->gameObject()->SetActive(false);
  full->transform().SetRotation(glm::quat(1, 0, 0, 0));
  Step();
  EXPECT_EQ(full->transform().rotation(), glm::quat(1, 0, 0, 0));
}

}  // namespace
}  // namespace eng::test
