// The camera shake: 0.15 s of viewport jumps within [-0.005, 0.02] of the screen, back to the
// origin after, and a request during a shake does not lengthen it.
#include <gtest/gtest.h>

#include "client/battle/effects/shake_camera.h"
#include "effects_test_support.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"

namespace {

using game::ShakeCamera;

class ShakeCameraTest : public effects_test::EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    eng::GameObject* cam = world().Create("Main Camera");
    cam->SetTag(eng::Camera::kMainCameraTag);
    camera_ = cam->AddComponent<eng::Camera>();
    shake_ = world().Create("player")->AddComponent<ShakeCamera>();
    Step(1);  // started
  }
  // Frames until the shake ends, checking every jump stays in its range.
  int RunShake(int request_again_at = -1) {
    int frames = 0;
    bool moved = false;
    while (shake_->isshakeCamera && frames < 60) {
      if (frames == request_again_at) { shake_->Shake(); }
      Step(1);
      ++frames;
      const eng::Rect r = camera_->rect();
      EXPECT_GE(r.x, -0.005F - 1e-6F);
      EXPECT_LE(r.x, 0.02F + 1e-6F);
      EXPECT_GE(r.y, -0.005F - 1e-6F);
      EXPECT_LE(r.y, 0.02F + 1e-6F);
      EXPECT_EQ(r.width, 1.0F);
      moved = moved || r.x != 0.0F || r.y != 0.0F;
    }
    EXPECT_TRUE(moved);
    return frames;
  }
  eng::Camera* camera_ = nullptr;
  ShakeCamera* shake_ = nullptr;
};

TEST_F(ShakeCameraTest, AShakeLastsNineFramesAndEndsAtTheOrigin) {
  EXPECT_EQ(shake_->mainCamera(), camera_);
  shake_->isshakeCamera = true;  // the player's hit sets the flag
  EXPECT_EQ(RunShake(), 9) << "0.15 s at 60 frames a second";
  EXPECT_EQ(camera_->rect().x, 0.0F);
  EXPECT_EQ(camera_->rect().y, 0.0F);
  EXPECT_FLOAT_EQ(shake_->shakeTime, 0.15F) << "ready for the next shake";

  shake_->Shake();
  EXPECT_EQ(RunShake(), 9) << "a second shake is as long as the first";
}

TEST_F(ShakeCameraTest, AShakeCutShortPutsTheViewportBack) {
  // The battle ends mid-shake: the player's model goes back to its pool (switched off), or
  // the model is destroyed.
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "switched off");
    shake_->Shake();
    while (camera_->rect().x == 0.0F && camera_->rect().y == 0.0F && shake_->isshakeCamera) { Step(1); }
    ASSERT_TRUE(shake_->isshakeCamera) << "the viewport moved before the shake ended";
    if (destroy) {
      eng::GameObject::Destroy(shake_->gameObject());
    } else {
      shake_->gameObject()->SetActive(false);
    }
    Step(1);
    EXPECT_EQ(camera_->rect().x, 0.0F);
    EXPECT_EQ(camera_->rect().y, 0.0F);
    if (!destroy) {
      EXPECT_FALSE(shake_->isshakeCamera) << "the next battle does not start shaking";
      shake_->gameObject()->SetActive(true);
    }
  }
}

TEST_F(ShakeCameraTest, ARequestDuringAShakeDoesNotLengthenIt) {
  shake_->Shake();
  EXPECT_EQ(RunShake(5), 9);
  Step(5);
  EXPECT_EQ(camera_->rect().x, 0.0F) << "nothing moves once it is over";
}

}  // namespace
