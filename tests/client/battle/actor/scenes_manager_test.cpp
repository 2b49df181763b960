// The stage scene: loading, joining and replacing the scene object, its groups, the camera's
// near and far moves, the entry clip's wait, and the shipped scene prefabs' required objects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app_settings/stage_settings.h"
#include "client/battle/scene/scene_config.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/player/proxy_player.h"
#include "client/player/vo_player.h"
#include "client/resources/res_assets.h"
#include "engine/anim/animation.h"
#include "engine/assets/asset.h"
#include "engine/core/tags_layers.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "tests/support/world_test_support.h"

namespace {

using game::CameraMoveType;
using game::Go3DType;
using game::ScenesManager;

// Scenes sit at x = -1000, where neighbouring float values are about 0.00006 apart, so a much
// tighter tolerance would demand exact equality there.
constexpr float kEps = 1e-4F;

// Checks each axis by itself, so a failure names the axis that is off.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = kEps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class ScenesManagerTest : public world_test::WorldTest {
 protected:
  // Replaces the player's level info, which the next LoadScene reads to pick the stage row. A
  // scene that is already loaded stays until then.
  void SetLevel(int id) {
    game::ProxyPlayer::Inst()->VOPlayer()->levelInfo.SetValue(std::make_shared<game::VOLevel>(id));
  }
  // Loads the current stage's scene and steps until it is there.
  eng::GameObject* Load() {
    // If the scene object is already there, the callback runs inside LoadScene and no frame is
    // stepped.
    bool done = false;
    ScenesManager::Inst()->LoadScene([&] { done = true; });
    EXPECT_TRUE(RunUntil([&] { return done; }, 10));
    return ScenesManager::Inst()->sceneGo();
  }
  std::vector<eng::GameObject*> SceneRoots(const std::string& name) {
    std::vector<eng::GameObject*> out;
    for (eng::GameObject* go : world().Roots()) {
      // An object marked as destroyed may still be listed among the roots, so it is left out of
      // the count.
      if (go->name() == name && !go->IsDestroyed()) { out.push_back(go); }
    }
    return out;
  }
  // Call it only with a scene loaded: the camera belongs to the scene, and EXPECT_NE reports a
  // null without stopping the function.
  eng::Transform& MainCamera() {
    eng::Camera* camera = eng::Camera::main();
    EXPECT_NE(camera, nullptr);
    return camera->transform();
  }
};

TEST_F(ScenesManagerTest, LoadsOneSceneObjectAtItsPlaceAndJoinsALoadInFlight) {
  SetLevel(1);
  int first = 0;
  int second = 0;
  ScenesManager* sm = ScenesManager::Inst();
  sm->LoadScene([&] { ++first; });
  sm->LoadScene([&] { ++second; });  // while the first one loads
  EXPECT_TRUE(sm->IsLoading());
  ASSERT_TRUE(RunUntil([&] { return first == 1; }, 10));
  // Both callbacks run when the one load ends; the second request did not start a load of its own,
  // as the single root object below confirms.
  EXPECT_EQ(second, 1);
  ASSERT_EQ(SceneRoots("stage_courtyard").size(), 1U);
  eng::GameObject* scene = sm->sceneGo();
  ExpectNear(scene->transform().position(), {-1000.0F, 0.0F, 0.0F});
  EXPECT_TRUE(scene->activeInHierarchy());

  // Present: the same object, reactivated, and the callback at once.
  scene->SetActive(false);
  sm->LoadScene([&] { ++first; });
  EXPECT_EQ(first, 2);
  EXPECT_EQ(sm->sceneGo(), scene);
  EXPECT_TRUE(scene->activeSelf());
  // A few more frames show that the immediate callback is not followed by a late one.
  Step(3);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
}

TEST_F(ScenesManagerTest, GroupsSitAtTheSceneOriginOnePerKind) {
  SetLevel(1);
  eng::GameObject* scene = Load();
  ASSERT_NE(scene, nullptr);
  const std::vector<std::pair<Go3DType, std::string>> kinds = {
      {Go3DType::Player, "Player"},   {Go3DType::Enemies, "Enemies"}, {Go3DType::Bullets, "Bullets"},
      {Go3DType::Effects, "Effects"}, {Go3DType::Gold, "Gold"},       {Go3DType::Explosive, "Explosive"}};
  for (const auto& [kind, name] : kinds) {
    SCOPED_TRACE(name);
    eng::Transform* group = ScenesManager::Inst()->GetGo3DParent(kind);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->gameObject()->name(), name);
    EXPECT_EQ(group->parent(), &scene->transform());
    ExpectNear(group->position(), {-1000.0F, 0.0F, 0.0F});
    // Asking again returns the group made the first time; a new one on each call would scatter a
    // kind's objects over several parents.
    EXPECT_EQ(ScenesManager::Inst()->GetGo3DParent(kind), group);
  }
}

TEST_F(ScenesManagerTest, AStageWithAnotherScenePrefabReplacesTheSceneObjectAndItsGroups) {
  SetLevel(1);
  eng::GameObject* old_scene = Load();
  ASSERT_NE(old_scene, nullptr);
  // Handles rather than raw pointers, because they can still be asked whether the object is alive
  // after it has been destroyed.
  eng::Handle<eng::GameObject> old_handle = old_scene;
  eng::Handle<eng::GameObject> old_group =
      ScenesManager::Inst()->GetGo3DParent(Go3DType::Enemies)->gameObject();

  SetLevel(4);  // the dockyard
  eng::GameObject* scene = Load();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->name(), "stage_dockyard");
  EXPECT_EQ(ScenesManager::Inst()->sceneName(), "stage_dockyard");
  EXPECT_FALSE(old_handle.IsAlive());
  EXPECT_FALSE(old_group.IsAlive());
  eng::Transform* group = ScenesManager::Inst()->GetGo3DParent(Go3DType::Enemies);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->parent(), &scene->transform());
  // The main camera is part of the scene prefab, so it has to be the new scene's and not a
  // leftover of the old one.
  EXPECT_EQ(eng::Camera::main()->gameObject()->transform().root(), &scene->transform());
}

TEST_F(ScenesManagerTest, BadStagesAndMissingPrefabsAreLoggedAndCallbacksDropped) {
  int calls = 0;
  // A stage without a row is refused inside the call, so the message is in the log before any
  // frame is stepped.
  SetLevel(99);
  ScenesManager::Inst()->LoadScene([&] { ++calls; });
  EXPECT_TRUE(LogContains("stage 99 is not in stage.k"));

  SetLevel(2);
  // The row is changed in place, so the row itself is valid and the failure comes later, from the
  // prefab load.
  AppSettings::StageSettings::Get(2)->scene_prefab = "no_such_scene";
  ScenesManager::Inst()->LoadScene([&] { ++calls; });
  ScenesManager::Inst()->LoadScene([&] { ++calls; });
  Step(5);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(ScenesManager::Inst()->IsLoading());
  // The two callers are the requests for stage 2, the second having joined the first. The one for
  // stage 99 failed earlier and was not waiting.
  EXPECT_TRUE(
      LogContains("the scene prefab 'no_such_scene' could not be loaded (2 waiting callers dropped)"));
  // Groups are children of the scene object, so without one the answer is null plus a log line.
  EXPECT_EQ(ScenesManager::Inst()->GetGo3DParent(Go3DType::Gold), nullptr);
  EXPECT_TRUE(LogContains("GetGo3DParent(Gold): there is no scene object"));

  // A later request with a good row loads normally.
  AppSettings::StageSettings::Get(2)->scene_prefab = "stage_courtyard";
  EXPECT_NE(Load(), nullptr);
}

TEST_F(ScenesManagerTest, CameraMovesTakeAFifthOfASecondAndASecondMoveFinishesTheFirst) {
  SetLevel(1);
  ASSERT_NE(Load(), nullptr);
  const glm::vec3 far{17.0F, 3.2F, 10.0F};  // stage 1 of the shipped tables
  const glm::vec3 near{15.2F, 2.5F, 10.5F};
  ExpectNear(MainCamera().localPosition(), far);

  ScenesManager::Inst()->PlayCameraMoveAnim(CameraMoveType::ToNear);
  // Half of the 12 frames that 0.2 s takes. The checks only ask that the camera has left one end
  // and not reached the other, so they hold for any easing.
  Step(6);
  const glm::vec3 halfway = MainCamera().localPosition();
  EXPECT_GT(glm::distance(halfway, far), 0.01F);
  EXPECT_GT(glm::distance(halfway, near), 0.01F);
  Step(6);  // 0.2 s in all
  ExpectNear(MainCamera().localPosition(), near);

  ScenesManager::Inst()->PlayCameraMoveAnim(CameraMoveType::ToFar);
  Step(3);
  // Asked for three frames into the move to the far position. No frame is stepped before the next
  // check, so the jump to the end happens inside this call.
  ScenesManager::Inst()->PlayCameraMoveAnim(CameraMoveType::ToNear);
  ExpectNear(MainCamera().localPosition(), far);  // the running move jumped to its end
  // The second move starts from the far position and takes its full 12 frames.
  Step(12);
  ExpectNear(MainCamera().localPosition(), near);
}

TEST_F(ScenesManagerTest, CameraTargetsReadTheStageRowsFloatArrays) {
  SetLevel(1);
  ASSERT_NE(Load(), nullptr);
  struct Case {
    std::vector<float> near_pos;
    glm::vec3 expected;
  };
  // Three values are x, y, z. Two are x and z, so {14, 9} becomes (14, 0, 9). With a single value
  // the whole target is the zero vector.
  const std::vector<Case> cases = {
      {{14.0F, 2.0F, 11.0F}, {14.0F, 2.0F, 11.0F}},
      {{14.0F, 9.0F}, {14.0F, 0.0F, 9.0F}},  // x, z: height 0
      {{14.0F}, {0.0F, 0.0F, 0.0F}},         // fewer than two values
  };
  for (const Case& c : cases) {
    // The row is read when a move starts, so no reload is needed between cases.
    AppSettings::StageSettings::Get(1)->camera_near_pos = c.near_pos;
    ScenesManager::Inst()->PlayCameraMoveAnim(CameraMoveType::ToNear);
    // One frame more than the 12 a move takes. Each case starts where the last one ended, so only
    // the end position is compared.
    Step(13);
    ExpectNear(MainCamera().localPosition(), c.expected);
  }
}

TEST_F(ScenesManagerTest, TheEntryCallbackWaitsWholeSecondsOfTheClipAndNeverRunsWithoutAScene) {
  int calls = 0;
  ScenesManager::Inst()->PlaySceneComingAnim([&] { ++calls; });  // no scene object yet
  // More than two seconds, longer than the wait a real entry clip leads to.
  Step(130);
  EXPECT_EQ(calls, 0);

  SetLevel(1);
  ASSERT_NE(Load(), nullptr);
  eng::Animation* anim = eng::Camera::main()->gameObject()->GetComponent<eng::Animation>();
  ASSERT_NE(anim, nullptr);
  ASSERT_NE(anim->clip(), nullptr);
  EXPECT_FLOAT_EQ(anim->clip()->length, 1.7F);
  ScenesManager::Inst()->PlaySceneComingAnim([&] { ++calls; });
  EXPECT_TRUE(anim->isPlaying());
  // The wait of 1.9 s is cut to whole seconds, which makes 1 s or 60 frames; after 55 the callback
  // must still be pending.
  Step(55);
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(RunUntil([&] { return calls == 1; }, 10));  // 1.7 + 0.2 s -> 1000 ms
  // The callback comes before the 1.7 s clip is over. Two more seconds let the clip reach its end
  // and would reveal a second call.
  Step(120);
  EXPECT_EQ(calls, 1);
  ExpectNear(MainCamera().localPosition(), {17.0F, 3.2F, 10.0F});  // the clip ends on the far position
}

TEST_F(ScenesManagerTest, DisposeDestroysTheSceneAndIgnoresALoadInFlight) {
  SetLevel(1);
  int calls = 0;
  ScenesManager::Inst()->LoadScene([&] { ++calls; });
  // Nothing has been stepped since the request, so the load is still open. Its result must be
  // dropped without a callback and without a scene object.
  ScenesManager::Inst()->Dispose();
  Step(5);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(SceneRoots("stage_courtyard").empty());

  // The manager can be used again after Dispose().
  eng::Handle<eng::GameObject> scene = Load();
  ASSERT_TRUE(scene.IsAlive());
  // Leaves a camera move running, so that Dispose() has a tween to end before the camera it moves
  // is destroyed.
  ScenesManager::Inst()->PlayCameraMoveAnim(CameraMoveType::ToNear);
  ScenesManager::Inst()->Dispose();
  EXPECT_EQ(ScenesManager::Inst()->cameraMoveTweener(), nullptr);
  // The tween is gone at once, while the scene object is checked after the next frame.
  Step(1);
  EXPECT_FALSE(scene.IsAlive());
}

// Every scene a stage row names: built from the shipped prefab, with what the battle code
// looks for (cover on "Walls" with impact children, the cameras, the touch-limit markers).
TEST_F(ScenesManagerTest, EveryShippedSceneHasTheObjectsTheBattleLooksFor) {
  std::set<std::string> names;
  // Walks the ids from 1 up to the first missing one, so the stage rows must be numbered without
  // gaps. The set keeps each prefab once, however many stages share it.
  for (int id = 1; AppSettings::StageSettings::Get(id) != nullptr; ++id) {
    names.insert(AppSettings::StageSettings::Get(id)->scene_prefab);
  }
  ASSERT_GE(names.size(), 2U);
  const int walls_layer = eng::Layers::NameToLayer("Walls");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Loads through the asset loader instead of ScenesManager, so each prefab is checked without
    // choosing a stage for it.
    const eng::AssetHandle handle =
        game::ResAssets::Inst()->Loader().LoadSync("Scene/" + name + ".prefab", eng::AssetKind::Prefab);
    ASSERT_TRUE(handle.IsLoaded()) << handle.Error();
    const auto prefab = handle.Get<eng::PrefabAsset>();
    ASSERT_NO_THROW(prefab->prefab().Validate());
    eng::GameObject* scene = prefab->prefab().Instantiate(ScenesManager::sceneStartPos);
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->GetComponent<game::SceneConfig>(), nullptr);

    // Wall objects on "Walls": a ray from the player's side meets each one's own collider.
    int walls = 0;
    // An explicit stack walks the whole hierarchy, so walls are found at any depth.
    std::vector<eng::Transform*> stack{&scene->transform()};
    while (!stack.empty()) {
      eng::Transform* t = stack.back();
      stack.pop_back();
      for (eng::Transform* child : t->children()) { stack.push_back(child); }
      eng::GameObject* go = t->gameObject();
      if (go->layer() != walls_layer) { continue; }
      ++walls;
      EXPECT_GE(t->childCount(), 1) << go->name();
      // Taking the start position off gives the place within the scene; the bounds would otherwise
      // have to include the -1000 offset.
      const glm::vec3 local = t->position() - ScenesManager::sceneStartPos;
      EXPECT_GT(local.x, 11.0F);
      EXPECT_LT(local.x, 12.5F);
      // The ray starts 3 units on the +x side and runs 5 units towards -x, ending 2 units past the
      // wall's origin. The mask keeps other layers out, so a miss or another wall in front fails
      // the check.
      const auto hit = eng::Physics::Raycast(t->position() + glm::vec3(3.0F, 0.0F, 0.0F), {-1.0F, 0.0F, 0.0F},
                                             5.0F, 1U << walls_layer);
      ASSERT_TRUE(hit.has_value()) << go->name();
      EXPECT_EQ(hit->gameObject, go);
    }
    EXPECT_GE(walls, 1);

    eng::Camera* main = eng::Camera::main();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->transform().IsChildOf(&scene->transform()));
    EXPECT_LT(main->transform().forward().x, -0.9F);  // looks along -x
    const auto* anim = main->gameObject()->GetComponent<eng::Animation>();
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->clip(), nullptr);
    // The entry wait adds 0.2 s to the length and cuts to whole seconds, so 1.0 s gives 1 s and
    // 2.0 s gives 2 s. Within these limits the wait cannot drop to zero.
    EXPECT_GE(anim->clip()->length, 1.0F);
    EXPECT_LE(anim->clip()->length, 2.0F);

    eng::GameObject* effect_camera = eng::GameObject::FindWithTag("OnlyEffectCamera");
    ASSERT_NE(effect_camera, nullptr);
    // The 2D effect camera its tag names: orthographic, drawing the effect layer alone (the
    // main camera leaves that layer to it), so it never draws the scene a second time.
    const eng::Camera* effect_cam = effect_camera->GetComponent<eng::Camera>();
    ASSERT_NE(effect_cam, nullptr);
    const uint32_t effect_layer = eng::Layers::GetMask({"Effect"});
    EXPECT_TRUE(effect_cam->orthographic());
    EXPECT_EQ(effect_cam->cullingMask(), effect_layer);
    EXPECT_EQ(main->cullingMask() & effect_layer, 0U);
    for (const char* layer : {"Default", "Walls", "WallOrGround", "Player", "Explosive", "Enemy"}) {
      EXPECT_NE(main->cullingMask() & eng::Layers::GetMask({layer}), 0U) << layer;
    }
    for (const char* tag : {"TouchLimitUp", "TouchLimitRight"}) {
      eng::GameObject* marker = eng::GameObject::FindWithTag(tag);
      ASSERT_NE(marker, nullptr) << tag;
      const glm::vec3 screen = main->WorldToScreenPoint(marker->transform().position());
      // A positive z means the marker is in front of the camera; a point behind it could still
      // give plausible x and y values.
      EXPECT_GT(screen.z, 0.0F) << tag;
      EXPECT_LT(screen.y, 1136.0F * 0.5F) << tag;  // over the lower part of the screen
      EXPECT_GE(screen.x, 0.0F) << tag;
      // One pixel more than the 640 wide screen, so a marker right at the edge passes.
      EXPECT_LE(screen.x, 641.0F) << tag;
    }
    eng::GameObject::Destroy(scene);
    // The step lets the destroyed scene go before the next pass looks up cameras and markers by
    // tag, which would otherwise find two of each.
    Step(1);
  }
  // Checked once after the loop, so it covers the log of every scene.
  EXPECT_EQ(LogCount("cant find"), 0);
}

TEST_F(ScenesManagerTest, SceneConfigAppliesItsFogWhenTheSceneStarts) {
  SetLevel(1);
  ASSERT_NE(Load(), nullptr);
  // The fog is applied when the component starts, so one frame is run after the load.
  Step(1);
  const eng::RenderSettings& rs = eng::RenderSettings::Current();
  EXPECT_TRUE(rs.fog);
  EXPECT_EQ(rs.fogMode, eng::FogMode::Linear);
  EXPECT_FLOAT_EQ(rs.fogStartDistance, 18.0F);
  EXPECT_FLOAT_EQ(rs.fogEndDistance, 60.0F);
}

TEST_F(ScenesManagerTest, BadComponentPropertiesFailTheLoadNamingTheProperty) {
  struct Case {
    std::string component;
    std::string expected;
  };
  // The second case names an existing clip file, so the check gets past "clips" and fails on the
  // name in "clip". The paths in the messages reach into arrays and nested objects, as in clips[0]
  // and fog.fogMode.
  const std::vector<Case> cases = {
      {R"({"type": "Animation", "properties": {"clips": ["Anims/missing.anim"]}})", "property 'clips[0]'"},
      {R"({"type": "Animation", "properties": {"clips": ["Anims/camera_enter_courtyard.anim"], "clip": "x"}})",
       "property 'clip': no clip named 'x'"},
      {R"({"type": "SceneConfig", "properties": {"fog": {"fogMode": "Thick"}}})", "property 'fog.fogMode'"},
      {R"({"type": "SceneConfig", "properties": {"lightMap": {"mLightDataCount": -1}}})",
       "property 'lightMap.mLightDataCount'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    const std::string json = R"({"version": 1, "root": {"name": "x", "components": [)" + c.component + "]}}";
    // Parsing accepts these templates because the JSON is well formed; the component properties
    // are checked in Validate(), so only that call sits inside the throwing lambda.
    const eng::PrefabTemplate t = eng::PrefabTemplate::Parse(json, "Scene/test.prefab");
    // The message must give both the file and the object's path, "/x" being the root object's
    // name, as well as the property.
    EXPECT_THAT([&] { t.Validate(); },
                ::testing::ThrowsMessage<std::exception>(::testing::AllOf(
                    ::testing::HasSubstr("Scene/test.prefab: /x"), ::testing::HasSubstr(c.expected))));
  }
}

}  // namespace
