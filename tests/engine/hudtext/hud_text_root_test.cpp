// Floating texts: each entry moves from its spawn anchor by its settings (side, speed,
// vertical factor and acceleration, extra rise after the hold), pops its scale, fades at the
// end and goes on the frame its life ends; the hold postpones motion and removal; bad
// settings fall back to defaults; a missing target shows nothing.
#include "engine/hudtext/hud_text_root.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "tests/support/engine_fixture.h"

namespace hud_text_root_test {

using eng::hudtext::HudTextAnimation;
using eng::hudtext::HudTextRoot;
using eng::hudtext::HudTextSettings;
using eng::hudtext::HudTextSide;

class HudTextTest : public ::testing::Test, public eng::test::EngineFixture {
 protected:
  // The fixture base is built before the members, so world() is ready here. Both pointers refer to
  // objects in that world, and the tests do not delete them.
  HudTextTest() : root_(world().Create("[HudText]")->AddComponent<HudTextRoot>()) {
    target_ = &world().Create("enemy")->transform();
    target_->SetPosition({-1000, 1, 5});
  }
  HudTextRoot* root_;
  eng::Transform* target_;
};

// Settings not named here keep their defaults, and the expected values rest on them: vertical
// factor 1, no hold and no acceleration unless a case sets them.
HudTextSettings Make(HudTextSide side, float speed) {
  HudTextSettings s;
  s.text = "-12";
  s.side = side;
  s.speed = speed;
  return s;
}

TEST_F(HudTextTest, EntryMovesFromItsSpawnAnchorBySettings) {
  struct Case {
    const char* name;
    HudTextSettings settings;
    glm::vec2 offset_at_half_second;
  };
  // The diagonal has unit length, so speed 2 for 0.5 s gives 2 * 0.5 * 0.7071 = 0.7071 on each
  // axis; the factor then halves y alone to 0.3536.
  HudTextSettings scaled = Make(HudTextSide::RightUp, 2.0F);
  scaled.verticalFactorScale = 0.5F;
  // The vertical factor multiplies speed and acceleration but not the extra rise: 0.8 * (0.36 +
  // 0.0045) + 0.5 * 0.3 = 0.2916 + 0.15 = 0.4416.
  HudTextSettings critical = Make(HudTextSide::Up, 1.2F);  // held 0.2 s, so 0.3 s of motion
  critical.verticalAcceleration = 0.1F;
  critical.verticalFactorScale = 0.8F;
  critical.extraDelay = 0.2F;
  critical.extraFloatSpeed = 0.5F;
  const std::vector<Case> cases = {
      {"up", Make(HudTextSide::Up, 2.0F), {0.0F, 1.0F}},
      {"left", Make(HudTextSide::Left, 1.0F), {-0.5F, 0.0F}},
      {"right-up, vertical halved", scaled, {0.70710678F, 0.35355339F}},
      {"held, accelerated, extra rise",
       critical,
       {0.0F, 0.8F * (1.2F * 0.3F + 0.5F * 0.1F * 0.09F) + 0.5F * 0.3F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    root_->Clear();
    HudTextSettings s = c.settings;
    s.verticalPositionOffset = 0.1F;
    const uint64_t id = root_->Show(target_, s);
    ASSERT_NE(id, 0U);
    // Taken before the target moves on, since the anchor is fixed at spawn. The target ends each
    // case 3 further along x, so the next case has a new anchor.
    const glm::vec3 anchor = target_->position() + glm::vec3(0, 0.1F, 0);
    target_->SetPosition(target_->position() + glm::vec3(3, 0, 0));  // later moves do not carry it
    Step(30);
    const auto* e = root_->Find(id);
    ASSERT_NE(e, nullptr);
    EXPECT_LT(glm::length(e->anchor - anchor), 1e-5F);
    EXPECT_NEAR(e->offset.x, c.offset_at_half_second.x, 1e-4);
    EXPECT_NEAR(e->offset.y, c.offset_at_half_second.y, 1e-4);
    EXPECT_LT(glm::length(e->worldPosition - (anchor + glm::vec3(e->offset, 0))), 1e-5F);
    EXPECT_EQ(e->settings.text, "-12");
  }
}

TEST_F(HudTextTest, FadesAtTheEndAndGoesWhenItsLifeEndsWhichTheHoldPostpones) {
  struct Case {
    float extra_delay;
    int last_frame;  // the entry is gone on the frame after
    int still_frames;
  };
  // At 60 frames a second a life of 1 s ends on frame 60, so 59 is the last frame with an entry; a
  // hold of 0.2 s is 12 frames and moves this to 71.
  for (const Case c : {Case{0.0F, 59, 0}, Case{0.2F, 71, 12}}) {
    SCOPED_TRACE(c.extra_delay);
    root_->Clear();
    HudTextSettings s = Make(HudTextSide::Up, 1.0F);
    s.extraDelay = c.extra_delay;
    const uint64_t id = root_->Show(target_, s);
    for (int frame = 1; frame <= c.last_frame; ++frame) {
      Step(1);
      const auto* e = root_->Find(id);
      ASSERT_NE(e, nullptr) << "frame " << frame;
      if (frame <= c.still_frames) { EXPECT_EQ(e->offset, glm::vec2(0.0F)) << "frame " << frame; }
      // Alpha stays 1 until 0.3 s remain, then falls in a straight line: with 0.15 s left it is
      // 0.5.
      const double remaining = e->life - e->age;
      EXPECT_NEAR(e->alpha, remaining < 0.3 ? remaining / 0.3 : 1.0, 1e-4) << "frame " << frame;
    }
    // Both cases have moved for 59 frames by now (71 - 12 = 59), a rise of 59 / 60 = 0.983 at
    // speed 1.
    EXPECT_GT(root_->Find(id)->offset.y, 0.9F);
    Step(1);
    EXPECT_EQ(root_->Find(id), nullptr);
    EXPECT_TRUE(root_->entries().empty());
  }
}

TEST_F(HudTextTest, ScaleAnimationsPopOverThePopTime) {
  struct Case {
    HudTextAnimation type;
    float at_spawn;
  };
  for (const Case c : {Case{HudTextAnimation::Normal, 1.0F}, Case{HudTextAnimation::BigToSmall, 2.0F},
                       Case{HudTextAnimation::SmallToBig, 0.0F}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    root_->Clear();
    HudTextSettings s = Make(HudTextSide::Up, 1.0F);
    s.animationType = c.type;
    const uint64_t id = root_->Show(target_, s);
    // Checked before the first Step, so the starting scale has to be in place when Show returns.
    EXPECT_FLOAT_EQ(root_->Find(id)->scale, c.at_spawn);
    Step(12);  // popTime 0.2 s
    EXPECT_FLOAT_EQ(root_->Find(id)->scale, 1.0F);
  }
}

TEST_F(HudTextTest, BadSettingsFallBackAndAMissingTargetShowsNothing) {
  // Speed, size and factor go back to their defaults, a negative hold becomes 0, an unknown side
  // becomes Up, and colour channels are clamped one by one to the range 0 to 1, so 2 turns into 1
  // and -1 into 0.
  HudTextSettings s = Make(HudTextSide::Up, std::numeric_limits<float>::quiet_NaN());
  s.size = -5.0F;
  s.extraDelay = -1.0F;
  s.verticalFactorScale = std::numeric_limits<float>::infinity();
  s.color = {2.0F, -1.0F, 0.5F, 1.0F};
  s.side = static_cast<HudTextSide>(99);
  const uint64_t id = root_->Show(target_, s);
  Step(30);
  const auto* e = root_->Find(id);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->settings.size, HudTextSettings{}.size);
  EXPECT_FLOAT_EQ(e->settings.extraDelay, 0.0F);
  EXPECT_EQ(e->settings.side, HudTextSide::Up);
  EXPECT_EQ(e->settings.color, glm::vec4(1.0F, 0.0F, 0.5F, 1.0F));
  EXPECT_NEAR(e->offset.y, 0.5F, 1e-4);  // default speed 1 and factor 1
  EXPECT_TRUE(std::isfinite(e->worldPosition.x) && std::isfinite(e->worldPosition.y));

  EXPECT_EQ(root_->Show(nullptr, Make(HudTextSide::Up, 1.0F)), 0U);
  EXPECT_EQ(root_->entries().size(), 1U);
  EXPECT_TRUE(LogContains("HudTextRoot: no target for the text \"-12\""));
}

TEST_F(HudTextTest, ScreenPositionsComeFromTheProjectorAndTimeIsScaled) {
  // Without a projector an entry still moves in the world but has no screen position, hence the
  // optional.
  const uint64_t plain = root_->Show(target_, Make(HudTextSide::Up, 1.0F));
  Step(1);
  EXPECT_FALSE(root_->Find(plain)->screenPosition.has_value());
  root_->SetProjector(
      [](const glm::vec3& w) { return std::optional<glm::vec3>(glm::vec3(w.x + 1000, w.y * 100, 7)); });
  engine().SetTimeScale(0.5F);
  const uint64_t id = root_->Show(target_, Make(HudTextSide::Up, 1.0F));
  // At half speed 60 frames are 0.5 s of game time. Without the scaling the entry's 1 s life would
  // be over by now and Find would return null.
  Step(60);  // half a second of game time
  const auto* e = root_->Find(id);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->screenPosition.has_value());
  EXPECT_NEAR(e->offset.y, 0.5F, 1e-4);
  EXPECT_NEAR(e->screenPosition->y, e->worldPosition.y * 100, 1e-3);
}

}  // namespace hud_text_root_test
