// The joined move-and-turn toward another object: both halves run together and end on the
// duration's last frame (also for a camera), the end pose is read at the call, a destroyed
// mover stops the sequence, null objects give no sequence.
#include "client/utils/scene_object_extends.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/tween/tween_manager.h"
#include "tests/support/engine_fixture.h"

namespace scene_object_extends_test {

using game::SceneObjectExtends;

float AngleBetween(const glm::quat& a, const glm::quat& b) {
  const double d =
      std::min(1.0, std::abs(glm::dot(glm::dquat(glm::normalize(a)), glm::dquat(glm::normalize(b)))));
  return static_cast<float>(glm::degrees(2.0 * std::acos(d)));
}

class DOMoveRotateTest : public ::testing::Test, public eng::test::EngineFixture {
 protected:
  // The end marker sits under a moved parent, so its world and local poses differ.
  eng::Transform& EndMarker() {
    eng::GameObject* parent = world().Create("stage");
    parent->transform().SetPosition({-1000, 0, 0});
    eng::GameObject* end = world().Create("near");
    end->transform().SetParent(&parent->transform(), false);
    end->transform().SetLocalPosition({3, 2, 4});
    end->transform().SetLocalEulerAngles({10, 90, 0});
    return end->transform();
  }
};

TEST_F(DOMoveRotateTest, MovesToTheWorldPositionAndTurnsToTheLocalRotationTogether) {
  eng::Transform& end = EndMarker();
  const glm::vec3 end_pos = end.position();
  const glm::quat end_rot = end.localRotation();
  eng::GameObject* plain = world().Create("mover");
  eng::GameObject* cam_go = world().Create("camera");
  auto* camera = cam_go->AddComponent<eng::Camera>();
  for (eng::Transform* mover : {&plain->transform(), &cam_go->transform()}) {
    SCOPED_TRACE(mover->gameObject()->name());
    auto seq = mover == &plain->transform() ? SceneObjectExtends::DOMoveRotate(mover, &end, 1.0F)
                                            : SceneObjectExtends::DOMoveRotate(camera, &end, 1.0F);
    ASSERT_NE(seq, nullptr);
    int done = 0;
    seq->OnComplete([&] { ++done; });
    end.SetLocalPosition({0, 0, 0});  // read at the call: later moves of the marker do not count
    Step(30);
    EXPECT_GT(glm::length(mover->position()), 1.0F);  // both halves are under way at once
    EXPECT_GT(AngleBetween(mover->localRotation(), glm::quat(1, 0, 0, 0)), 1.0F);
    Step(29);
    EXPECT_EQ(done, 0);
    Step(1);
    EXPECT_EQ(done, 1);
    EXPECT_LT(glm::length(mover->position() - end_pos), 1e-3F);
    EXPECT_LT(AngleBetween(mover->localRotation(), end_rot), 1e-3F);
    end.SetLocalPosition({3, 2, 4});
  }
}

TEST_F(DOMoveRotateTest, DestroyedMoverStopsItAndNullObjectsGiveNone) {
  eng::Transform& end = EndMarker();
  eng::GameObject* mover = world().Create("mover");
  int done = 0;
  auto seq = SceneObjectExtends::DOMoveRotate(&mover->transform(), &end, 1.0F);
  seq->OnComplete([&] { ++done; });
  Step(10);
  eng::GameObject::Destroy(mover);
  Step(60);
  EXPECT_TRUE(seq->IsKilled());
  EXPECT_EQ(done, 0);
  EXPECT_EQ(eng::tween::TweenManager::Current().ActiveCount(), 0U);

  EXPECT_EQ(SceneObjectExtends::DOMoveRotate(static_cast<eng::Transform*>(nullptr), &end, 1.0F), nullptr);
  EXPECT_EQ(SceneObjectExtends::DOMoveRotate(&end, nullptr, 1.0F), nullptr);
  EXPECT_EQ(SceneObjectExtends::DOMoveRotate(static_cast<eng::Camera*>(nullptr), &end, 1.0F), nullptr);
}

}  // namespace scene_object_extends_test
