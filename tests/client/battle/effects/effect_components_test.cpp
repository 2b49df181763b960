// The small effect components, the Bézier helpers, the floating damage numbers and the shipped
// effect prefabs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/battle/effects/auto_rotate.h"
#include "client/battle/effects/be_hit_shader_helper.h"
#include "client/battle/effects/bezier_helper.h"
#include "client/battle/effects/camera_fade.h"
#include "client/battle/effects/effect_manager.h"
#include "client/battle/effects/flash_white.h"
#include "client/battle/effects/follow_target.h"
#include "client/battle/effects/hud_text_manager.h"
#include "client/battle/effects/set_render_queue.h"
#include "client/battle/effects/shadow_camera_generator.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/resources/lambda_need_resource.h"
#include "client/resources/res_manager.h"
#include "client/timing/schedule_manager.h"
#include "effects_test_support.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_burst.h"
#include "engine/render/projector.h"
#include "engine/render/trail_renderer.h"

namespace {

using namespace game;  // NOLINT(google-build-using-namespace): test of the module's own names

// Runs small visual components, curve helpers, floating numbers and effect prefabs in a test
// world, with frames advanced by hand. Most tests build an object, attach the component, step a
// fixed number of frames and read back the material, transform or camera it drives. Step counts
// stand for time at 60 frames a second, so changing one moves the moment being checked. The number
// tests also need the battle start message, which creates the text root they draw on, and the
// prefab test loads each resource before making instances of it.
class EffectComponentsTest : public effects_test::EffectsTest {
 protected:
  // The returned pointer is the very material given to the renderer, not a copy, so a test can
  // keep it and see what a component later writes to it.
  static std::shared_ptr<eng::Material> AddMaterial(eng::Renderer* r, int shader_queue = 2000) {
    auto m = std::make_shared<eng::Material>("Custom/Role");
    m->SetShaderRenderQueue(shader_queue);
    r->SetSharedMaterial(m);
    return m;
  }
};

// The tint is 0.7 in _ColorRange and goes back to 0 when the timer runs out. 100 ms is 6 frames,
// so the step counts below sit on either side of that limit.
TEST_F(EffectComponentsTest, BeHitTintsForAHundredSchedulerMillisecondsAndAHitReArms) {
  ScheduleManager::Inst();
  eng::GameObject* model = world().Create("enemy");
  auto* skinned = model->AddComponent<eng::SkinnedMeshRenderer>();
  AddMaterial(skinned);
  auto* helper = model->AddComponent<BeHitShaderHelper>();
  Step(1);
  helper->SetBeHit();
  EXPECT_FLOAT_EQ(skinned->material()->GetFloat("_ColorRange"), 0.7F);
  Step(4);
  helper->SetBeHit();  // a second hit 4 frames in: the tint lasts 100 ms from here
  // Nine frames after the first hit (150 ms) but only five after the second (83 ms). A timer left
  // over from the first hit would already have cleared the tint here.
  Step(5);
  EXPECT_FLOAT_EQ(skinned->material()->GetFloat("_ColorRange"), 0.7F);
  // Now eight frames, about 133 ms, after the second hit, so the re-armed timer has run out.
  Step(3);
  EXPECT_FLOAT_EQ(skinned->material()->GetFloat("_ColorRange"), 0.0F);

  // Arms a timer and destroys its model at once. The ten frames that follow last about 167 ms, so
  // the 100 ms run out while the model is already gone.
  helper->SetBeHit();
  eng::GameObject::Destroy(model);
  Step(10);  // the pending timer touches nothing
  EXPECT_FALSE(LogContains("exception"));
}

TEST_F(EffectComponentsTest, FlashWhiteHoldsRedForItsTimeThenClearsAndRemovesItself) {
  eng::GameObject* model = world().Create("player");
  eng::GameObject* child = world().Create("arm");
  // The component sits on the parent only, so the checks on b prove that the tint reaches
  // renderers further down the hierarchy.
  child->transform().SetParent(&model->transform());
  auto* a = model->AddComponent<eng::MeshRenderer>();
  auto* b = child->AddComponent<eng::MeshRenderer>();
  AddMaterial(a);
  AddMaterial(b);
  model->AddComponent<FlashWhite>();
  Step(2);
  const eng::Color red{1.0F, 0.0F, 0.0F, 1.0F};
  const eng::Color black{0.0F, 0.0F, 0.0F, 1.0F};
  EXPECT_EQ(a->material()->GetColor("_HintColor"), red);
  EXPECT_EQ(b->material()->GetColor("_HintColor"), red);
  Step(18);  // 0.33 s in
  EXPECT_EQ(a->material()->GetColor("_HintColor"), black);
  EXPECT_EQ(b->material()->GetColor("_HintColor"), black);
  // The component must take itself off once the colour is cleared, while the model and its
  // renderers stay.
  EXPECT_EQ(model->GetComponent<FlashWhite>(), nullptr);
}

TEST_F(EffectComponentsTest, CameraFadePingPongsItsAmountOverTheDurationThenCompletes) {
  eng::GameObject* cam = world().Create("cam");
  auto* camera = cam->AddComponent<eng::Camera>();
  auto* fade = cam->AddComponent<CameraFade>();
  int completed = 0;
  fade->OnComplete = [&] { ++completed; };
  // 500 ms is 30 frames: the amount goes from 0 to -1 in the first 15 and back to 0 in the next
  // 15.
  fade->SetDuration(500);
  Step(1);
  ASSERT_TRUE(fade->material());
  EXPECT_EQ(fade->material()->shaderName(), "Custom/CameraFade");
  ASSERT_EQ(camera->imageEffects().size(), 1U) << "drawn over the camera's image";
  EXPECT_EQ(camera->imageEffects()[0], fade->material());
  // The amount runs below zero, so the fullest point of the fade is its minimum. Starting at 0 is
  // right because that is the value with no fade.
  float lowest = 0.0F;
  // With the step above this makes 30 frames, exactly the duration. On a straight ramp one frame
  // changes the amount by about 0.067, more than the 0.05 allowed below, so even one frame more or
  // less could fail the checks.
  for (int i = 0; i < 29; ++i) {
    Step(1);
    lowest = std::min(lowest, fade->material()->GetFloat("_AMount"));
  }
  EXPECT_NEAR(lowest, -1.0F, 0.05F) << "half way the fade is full";
  EXPECT_NEAR(fade->material()->GetFloat("_AMount"), 0.0F, 0.05F) << "and back at the end";
  EXPECT_EQ(completed, 0);
  Step(3);
  EXPECT_GE(completed, 1);
  eng::GameObject::DestroyComponent(fade);
  Step(1);
  EXPECT_TRUE(camera->imageEffects().empty()) << "a removed fade no longer draws";
}

TEST_F(EffectComponentsTest, RenderQueueRotationAndFollowingEachFrame) {
  eng::GameObject* go = world().Create("car");
  auto* r = go->AddComponent<eng::MeshRenderer>();
  auto m = AddMaterial(r, 3000);
  // The value is added to the shader's own queue rather than replacing it: 3000 + 5 = 3005. It is
  // set after the component is attached, so it must not be read before the first frame.
  go->AddComponent<SetRenderQueue>()->mRendererQueue = 5;

  auto* spin = go->AddComponent<AutoRotate>();
  // Degrees per frame, not per second: 2 a frame around y over the 10 frames below gives 20.
  spin->speed = 2.0F;
  spin->dir = {0.0F, 1.0F, 0.0F};

  eng::GameObject* target = world().Create("target");
  target->transform().SetPosition({1.0F, 0.0F, 0.0F});
  eng::GameObject* follower = world().Create("bar");
  follower->transform().SetPosition({1.0F, 2.0F, 0.0F});
  auto* follow = follower->AddComponent<FollowTarget>();
  // No offset is given, so the current gap is kept: (1, 2, 0) - (1, 0, 0) = (0, 2, 0). With the
  // target later at (4, 0, 1) the follower belongs at (4, 2, 1).
  follow->SetTarget(target);

  Step(10);
  EXPECT_EQ(m->renderQueue(), 3005);
  EXPECT_NEAR(go->transform().localEulerAngles().y, 20.0F, 1e-3F);
  target->transform().SetPosition({4.0F, 0.0F, 1.0F});
  Step(1);
  EXPECT_NEAR(glm::distance(follower->transform().position(), glm::vec3(4.0F, 2.0F, 1.0F)), 0.0F, 1e-5F)
      << "the zero offset became the starting distance";
  // Once the target is gone the follower must stay at its last place, neither jumping nor reading
  // the dead transform.
  eng::GameObject::Destroy(target);
  Step(2);
  EXPECT_NEAR(glm::distance(follower->transform().position(), glm::vec3(4.0F, 2.0F, 1.0F)), 0.0F, 1e-5F);
}

TEST_F(EffectComponentsTest, ShadowCameraDrawsTheCasterLayersIntoTheProjectorsTexture) {
  eng::GameObject* go = world().Create("shadow");
  auto* projector = go->AddComponent<eng::Projector>();
  projector->SetOrthographic(true);
  projector->SetOrthographicSize(2.0F);
  projector->SetMaterial(std::make_shared<eng::Material>("Custom/Shadow"));
  auto made = std::make_unique<ShadowCameraGenerator>();
  made->shadowCasterLayer = 1U << 9;  // as a prefab sets it, before the component wakes
  // The world takes ownership here, and the component wakes inside this call: the camera is
  // checked right after it with no frame between. A layer set later would miss the camera's
  // creation. The returned pointer only borrows the component.
  auto* gen = static_cast<ShadowCameraGenerator*>(go->AddComponent(std::move(made)));
  ASSERT_NE(gen->shadowCamera(), nullptr);
  const eng::Camera* cam = gen->shadowCamera();
  EXPECT_EQ(cam->cullingMask(), 1U << 9);
  EXPECT_TRUE(cam->orthographic());
  // The projection and its size are taken from the projector, so what the camera draws covers the
  // same area the projector casts.
  EXPECT_FLOAT_EQ(cam->orthographicSize(), 2.0F);
  EXPECT_EQ(cam->clearFlags(), eng::CameraClearFlags::SolidColor);
  EXPECT_EQ(cam->backgroundColor(), (eng::Color{1.0F, 1.0F, 1.0F, 0.0F}));
  EXPECT_FLOAT_EQ(cam->farClipPlane(), 100.0F);
  EXPECT_FALSE(cam->allowHDR());
  EXPECT_FALSE(cam->allowMSAA());
  // Camera and projector must share one texture: the camera draws the casters into it and the
  // projector's material reads it as _ShadowTex.
  EXPECT_EQ(cam->targetTexture(), gen->_renderTex);
  EXPECT_EQ(projector->material()->GetTexture("_ShadowTex"), gen->_renderTex);

  // Without a projector on the object there is nothing to take settings from; the component
  // reports that instead of crashing.
  world().Create("lonely")->AddComponent<ShadowCameraGenerator>();
  EXPECT_TRUE(LogContains("no projector"));
}

TEST_F(EffectComponentsTest, BezierCurvesHitTheirEndsAndMiddles) {
  // The 2D helper expects the end point third, before the second control point, unlike the 3D
  // cubic below.
  const std::vector<glm::vec2> cubic2{{0, 0}, {0, 1}, {1, 0}, {1, 1}};  // start, c1, end, c2
  const auto line = BezierHelper::BezierLine(cubic2, 3);
  ASSERT_EQ(line.size(), 3U);
  EXPECT_EQ(line[0], glm::vec2(0, 0));
  EXPECT_EQ(line[2], glm::vec2(1, 0));
  EXPECT_NEAR(line[1].x, 0.5F, 1e-6F);  // 3/8 c1 + 3/8 c2 + 1/8 end
  EXPECT_NEAR(line[1].y, 0.75F, 1e-6F);

  const std::vector<glm::vec3> quad{{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
  // Five samples put t at 0, 0.25, 0.5, 0.75 and 1, so q[2] is the middle: 1/4 start + 1/2 control
  // + 1/4 end = (1, 1, 0).
  const auto q = BezierHelper::SecondOrderBezierLine(quad, 5);
  ASSERT_EQ(q.size(), 5U);
  EXPECT_NEAR(glm::distance(q[2], glm::vec3(1, 1, 0)), 0.0F, 1e-6F);
  EXPECT_EQ(q.back(), quad.back());
  // Here the end comes last. These are the same four corners as in the 2D case, so the curve and
  // its middle (0.5, 0.75) are the same too.
  const std::vector<glm::vec3> cubic3{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  const auto c = BezierHelper::ThirdOrderBezierLine(cubic3, 3);
  ASSERT_EQ(c.size(), 3U);
  EXPECT_NEAR(glm::distance(c[1], glm::vec3(0.5F, 0.75F, 0)), 0.0F, 1e-6F);

  struct Bad {
    size_t points;
    int count;
  };
  // One or zero samples cannot hold both ends of a curve, and three points are one short of a
  // cubic. Each case gives an empty result and not a partial line.
  for (const Bad bad : {Bad{4, 1}, Bad{4, 0}, Bad{3, 5}}) {
    std::vector<glm::vec3> pts(bad.points);
    EXPECT_TRUE(BezierHelper::ThirdOrderBezierLine(pts, bad.count).empty()) << bad.points << " " << bad.count;
  }
  EXPECT_TRUE(BezierHelper::SecondOrderBezierLine({{0, 0, 0}, {1, 1, 1}}, 4).empty());
  EXPECT_TRUE(LogContains("BezierHelper.ThirdOrderBezierLine"));
}

TEST_F(EffectComponentsTest, NumbersBeforeTheRootAreSkippedThenTheRootIsMadeOnceOnBattleStart) {
  using eng::hudtext::HudTextAnimation;
  using eng::hudtext::HudTextSide;
  eng::GameObject* enemy = world().Create("enemy");
  enemy->transform().SetPosition({-995.0F, 1.8F, 8.0F});
  HudTextManager* hud = HudTextManager::Inst();
  hud->ShowRedDamage(&enemy->transform(), 7.5F);
  hud->ShowWhiteDamage(&enemy->transform(), 5.0F);
  // Two numbers were skipped but only one line is logged, so a long wait for the root does not
  // flood the log.
  EXPECT_EQ(LogCount("no floating-text root yet"), 1);

  MsgCenter::N(TypeMsgIds::GAME_BATTLE_START);
  // The root arrives some frames after the message, so the test waits for it instead of reading it
  // at once.
  ASSERT_TRUE(RunUntil([&] { return hud->HasRoot(); }, 5));
  eng::GameObject* root = hud->HUDRoot->gameObject();
  EXPECT_EQ(root->name(), "HUDText");
  EXPECT_TRUE(root->keptAcrossLoads());
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_START);
  Step(3);
  EXPECT_EQ(hud->HUDRoot->gameObject(), root) << "made once for the program";
  EXPECT_TRUE(hud->HUDRoot->entries().empty()) << "the early numbers were not kept for later";

  // No frame passes between these calls and the checks, so the entries are still as they were
  // created and in call order.
  hud->ShowRedDamage(&enemy->transform(), 7.5F);
  hud->ShowRedDamage(&enemy->transform(), 8.0F);
  hud->ShowWhiteDamage(&enemy->transform(), 5.0F);
  hud->ShowGreenDamage(&enemy->transform(), 3.0F);
  const auto& entries = hud->HUDRoot->entries();
  ASSERT_EQ(entries.size(), 4U);
  const auto& red = entries[0].settings;
  // Critical numbers have a space after the sign and plain ones do not. Whole values lose their
  // decimals: 8.0 becomes "- 8".
  EXPECT_EQ(red.text, "- 7.5");
  EXPECT_EQ(red.side, HudTextSide::LeftUp) << "the first critical number goes left";
  EXPECT_EQ(entries[1].settings.side, HudTextSide::RightUp) << "two in a row on opposite sides";
  EXPECT_EQ(entries[1].settings.text, "- 8");
  EXPECT_EQ(red.color, glm::vec4(1.0F, 0.0F, 0.0F, 1.0F));
  EXPECT_FLOAT_EQ(red.size, 60.0F);
  EXPECT_EQ(red.animationType, HudTextAnimation::BigToSmall);
  EXPECT_FLOAT_EQ(red.extraDelay, 0.2F);
  EXPECT_FLOAT_EQ(red.extraFloatSpeed, 0.5F);
  const auto& white = entries[2].settings;
  EXPECT_EQ(white.text, "-5");
  EXPECT_EQ(white.color, glm::vec4(1.0F));
  // The speed is only held to a range, so no exact value may be relied on.
  EXPECT_GE(white.speed, 1.2F);
  EXPECT_LE(white.speed, 2.0F);
  EXPECT_EQ(white.side, HudTextSide::Up);
  EXPECT_FLOAT_EQ(white.verticalFactorScale, 0.5F);
  EXPECT_EQ(entries[3].settings.text, "+3");
  EXPECT_FLOAT_EQ(entries[3].settings.size, 80.0F);
  EXPECT_NEAR(glm::distance(entries[2].anchor, glm::vec3(-995.0F, 1.9F, 8.0F)), 0.0F, 1e-4F)
      << "spawned at the target, raised by its offset";
}

TEST_F(EffectComponentsTest, ShippedEffectPrefabsLoadWithTheirParts) {
  struct Case {
    std::string name;
    int bursts;
    bool trail;
  };
  const Case cases[] = {
      {"beHit", 2, false},         {"hitEmpty", 2, false}, {"explosion_small", 3, false},
      {"explosion_big", 3, false}, {"gold_coin", 0, true}, {"HudText/HUDText", 0, false},
  };
  EffectManager::Inst();  // registers the effect component kinds, as at start-up
  std::vector<std::string> errors;
  for (const Case& c : cases) {
    // Requests the load with an empty success callback; only failures are collected, by reference,
    // so the list must outlive the steps below.
    ResManager::Inst()->GetRes(
        c.name, ResLoadType::Effect,
        std::make_shared<LambdaNeedResource>(LambdaNeedResource::Callback{},
                                             [&](IResLoadMsg& msg) { errors.push_back(msg.Error()); }));
  }
  Step(4);
  // The message after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  for (const Case& c : cases) {
    // This hands back an instance directly, with no callback, which is why the loads above have to
    // finish first.
    eng::GameObject* go = ResManager::Inst()->GetNewPrefabGO(c.name, ResLoadType::Effect);
    ASSERT_NE(go, nullptr) << c.name;
    EXPECT_EQ(static_cast<int>(go->GetComponentsInChildren<eng::ParticleBurst>(true).size()), c.bursts)
        << c.name;
    // Compares presence with the expected flag, so an unexpected trail fails just as a missing one
    // does.
    EXPECT_EQ(go->GetComponentInChildren<eng::TrailRenderer>(true) != nullptr, c.trail) << c.name;
    EXPECT_EQ(go->GetComponent<eng::hudtext::HudTextRoot>() != nullptr, c.name == "HudText/HUDText")
        << c.name;
  }
}

}  // namespace
