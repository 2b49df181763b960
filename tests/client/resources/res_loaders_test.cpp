// The layers over the resource front: the queued loader (in order, first failure stops it,
// answers of an abandoned list ignored), the runtime loader (callbacks merged by name, both
// lists dropped when the name's load ends) and the reactive forms (one frame later, replayed).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/resources/lambda_need_resource.h"
#include "client/resources/res_load_msg_manager.h"
#include "client/resources/res_manager.h"
#include "client/resources/res_queue_load_manager.h"
#include "client/resources/runtime_res_load_manager.h"
#include "engine/core/game_object.h"
#include "res_test_support.h"

namespace {

using game::ResLoadType;
using game::ResManager;
using game::VOResLoadInfo;
using testing::ElementsAre;
using testing::HasSubstr;

class ResLoadersTest : public res_test::ResTest {
 protected:
  void SetUp() override {
    ResTest::SetUp();
    for (const char* n : {"fx0", "fx1", "fx2"}) {
      Write(std::string("Effect/") + n + ".prefab", res_test::PrefabJson(n));
    }
  }
  // All three callbacks write to events_, so one comparison checks both which of them ran and in
  // what order.
  void LoadQueue(const std::vector<VOResLoadInfo>& list) {
    game::ResQueueLoadManager::Inst()->Load(
        list, [this] { events_.push_back("complete"); },
        [this](const VOResLoadInfo& i) { events_.push_back("error " + i.URL + " | " + i.Error); },
        [this](const VOResLoadInfo& i) { events_.push_back("progress " + i.URL); });
  }
  // Loads with no one to notify and steps frames until the message is in the cache. A failed
  // ASSERT in here ends only this helper, not the test that called it.
  void Preload(const std::string& name) {
    ResManager::Inst()->GetRes(name, ResLoadType::Effect, nullptr);
    ASSERT_TRUE(
        RunUntil([&] { return ResManager::Inst()->GetCachedMsg(name, ResLoadType::Effect) != nullptr; }, 5));
  }
  uint64_t Frame() { return engine().time().frameCount; }
};

TEST_F(ResLoadersTest, AQueueOfCachedItemsCompletesInsideLoad) {
  Preload("fx0");
  Preload("fx1");
  LoadQueue({{ResLoadType::Effect, "fx0", {}}, {ResLoadType::Effect, "fx1", {}}});
  // No frame is stepped between LoadQueue and this check, so every callback has to run inside the
  // call.
  EXPECT_THAT(events_, ElementsAre("progress fx0", "progress fx1", "complete"));
  EXPECT_FALSE(game::ResQueueLoadManager::Inst()->IsLoading());
}

TEST_F(ResLoadersTest, AQueueLoadsOneAtATimeAndStopsAtTheFirstFailure) {
  auto& queue = *game::ResQueueLoadManager::Inst();
  LoadQueue({{ResLoadType::Effect, "fx0", {}},
             {ResLoadType::Effect, "gone", {}},
             {ResLoadType::Effect, "fx2", {}}});
  // Three items are queued but only the first has been requested; the next request waits for its
  // answer.
  EXPECT_EQ(game::ResLoadMsgManager::Inst()->LoadingCount(), 1) << "strictly one after another";
  ASSERT_TRUE(RunUntil([&] { return events_.size() == 2; }, 10));
  // Extra frames after the failure give a wrongly started third load time to show itself in
  // events_ or in the cache.
  Step(5);
  ASSERT_THAT(events_,
              ElementsAre("progress fx0", testing::StartsWith("error gone | Effect/gone.prefab: not found")));
  EXPECT_EQ(ResManager::Inst()->GetCachedMsg("fx2", ResLoadType::Effect), nullptr)
      << "the rest is not loaded";
  // A failed list keeps the queue busy, so the next LoadQueue is refused and adds no events.
  EXPECT_TRUE(queue.IsLoading());
  LoadQueue({{ResLoadType::Effect, "fx2", {}}});
  EXPECT_EQ(LogCount("ResQueueLoadManager is busy!"), 1);

  // After Stop, an answer for the abandoned list does not count for the next one.
  queue.Stop();
  events_.clear();
  LoadQueue({{ResLoadType::Effect, "fx1", {}}});
  // Stopped while fx1 is still loading, so its answer arrives when the next list is already
  // running.
  queue.Stop();
  Write("Effect/fx3.prefab", res_test::PrefabJson("fx3"));
  bool all_there = false;
  // If the late fx1 answer counted for this list, two answers would be reached with fx3 still
  // loading, and the completion callback would find no cached fx3. That is why it looks at the
  // cache at the very moment it runs.
  queue.Load(
      {{ResLoadType::Effect, "fx2", {}}, {ResLoadType::Effect, "fx3", {}}},
      [&] { all_there = ResManager::Inst()->GetCachedMsg("fx3", ResLoadType::Effect) != nullptr; }, {},
      [&](const VOResLoadInfo& i) { events_.push_back("progress " + i.URL); });
  ASSERT_TRUE(RunUntil([&] { return !queue.IsLoading(); }, 10));
  Step(2);
  // No "progress fx1" either: the abandoned item's answer reaches no callback of the new list.
  EXPECT_THAT(events_, ElementsAre("progress fx2", "progress fx3"));
  EXPECT_TRUE(all_there) << "the list completed before its last item had loaded";
}

TEST_F(ResLoadersTest, RuntimeCallbacksOfOneNameAreAnsweredByItsFirstLoadToEnd) {
  Write("Scene/stage1.prefab", res_test::PrefabJson("stage1"));
  auto& runtime = *game::RuntimeResLoadManager::Inst();
  std::vector<std::shared_ptr<eng::Asset>> got;
  // Two loads with different types but one name. Callbacks wait under the name alone, so both are
  // counted together, and whichever load ends first answers both.
  runtime.GetSceneRes("stage1", [&](const game::ResObject& r) { got.push_back(r.asset()); });
  runtime.GetRes("stage1", ResLoadType::Camera, [&](const game::ResObject& r) { got.push_back(r.asset()); },
                 {});
  EXPECT_EQ(runtime.WaitingCount("stage1"), 2U);
  // Waits for the Camera load, the second one, so that a repeated answer from it would already be
  // in got.
  ASSERT_TRUE(RunUntil(
      [&] { return ResManager::Inst()->GetCachedMsg("stage1", ResLoadType::Camera) != nullptr; }, 5));
  ASSERT_EQ(got.size(), 2U) << "each callback once, the second load found none";
  // Both callbacks receive the Scene asset, even the one registered with the Camera request,
  // because the Scene load ended first.
  EXPECT_EQ(got[0], ResManager::Inst()->GetRes("stage1", ResLoadType::Scene, nullptr).asset());
  EXPECT_EQ(got[1], got[0]);
  EXPECT_EQ(runtime.WaitingCount("stage1"), 0U);

  // Cached: answered inside the call.
  runtime.GetSceneRes("stage1", [&](const game::ResObject& r) { got.push_back(r.asset()); });
  // Checked without stepping a frame: a cached resource runs the callback before GetSceneRes
  // returns.
  EXPECT_EQ(got.size(), 3U);
}

TEST_F(ResLoadersTest, RuntimeErrorCallbacksEndWithTheirLoad) {
  auto& runtime = *game::RuntimeResLoadManager::Inst();
  std::vector<std::string> calls;
  runtime.GetEffectRes(
      "fx0", [&](const game::ResObject&) { calls.push_back("ok fx0"); },
      [&](const game::ResObject&) { calls.push_back("error fx0"); });
  runtime.GetEffectRes(
      "nothing", [&](const game::ResObject&) { calls.push_back("ok nothing"); },
      [&](const game::ResObject& r) { calls.push_back(r ? "error with resource" : "error nothing"); });
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 2; }, 5));
  EXPECT_THAT(calls, ElementsAre("ok fx0", "error nothing"));
  EXPECT_EQ(runtime.WaitingCount("fx0"), 0U);
  EXPECT_EQ(runtime.WaitingCount("nothing"), 0U);

  // A later failure of the same name must not reach the error callback of the earlier success.
  ResManager::Inst()->ClearRes("fx0", ResLoadType::Effect);
  std::filesystem::remove(root_ / "Effect/fx0.prefab");
  // Passes no callbacks of its own, so any new entry in calls could come only from the ones
  // registered before the first load.
  runtime.GetEffectRes("fx0", {}, {});
  ASSERT_TRUE(RunUntil([&] { return game::ResLoadMsgManager::Inst()->LoadingCount() == 0; }, 5));
  Step(1);
  EXPECT_THAT(calls, ElementsAre("ok fx0", "error nothing"));
}

TEST_F(ResLoadersTest, ReactiveFormsDeliverOneFrameAfterTheResourceIsThere) {
  uint64_t loaded_frame = 0;
  uint64_t value_frame = 0;
  std::shared_ptr<eng::PrefabAsset> value;
  auto stream = ResManager::Inst()->GetResAsObservable<eng::PrefabAsset>("fx0", ResLoadType::Effect);
  // A plain request for the same resource records the frame in which it became available, the
  // reference for the stream's delay.
  ResManager::Inst()->GetRes(
      "fx0", ResLoadType::Effect,
      std::make_shared<game::LambdaNeedResource>([&](game::IResLoadMsg&) { loaded_frame = Frame(); }));
  bool completed = false;
  stream.Subscribe([&](const std::shared_ptr<eng::PrefabAsset>& p) { value = p, value_frame = Frame(); }, {},
                   [&] { completed = true; });
  ASSERT_TRUE(RunUntil([&] { return completed; }, 10));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->prefab().root().name, "fx0");
  // If the resource arrives in frame 10, the subscriber gets it in frame 11.
  EXPECT_EQ(value_frame, loaded_frame + 1);

  // Cached: never inside the call; a late subscriber gets it replayed. Between frames counts as
  // the next frame, so the value comes in the frame after that one.
  auto again = ResManager::Inst()->GetResAsObservable<eng::PrefabAsset>("fx0", ResLoadType::Effect);
  // The stream runs for three frames with no subscriber, so the value must be kept and replayed to
  // the late one.
  Step(3);
  value = nullptr;
  again.Subscribe([&](const std::shared_ptr<eng::PrefabAsset>& p) { value = p; });
  // With frame 10 done, this subscription counts as made in frame 11 and is answered in frame 12:
  // the first Step still gives null, the second gives the value.
  EXPECT_EQ(value, nullptr);
  Step(1);
  EXPECT_EQ(value, nullptr);
  Step(1);
  EXPECT_NE(value, nullptr);
}

TEST_F(ResLoadersTest, ReactiveFormsFailWithTheResourceNamed) {
  Preload("fx1");
  struct Case {
    eng::rx::Observable<eng::rx::Unit> stream;
    const char* error;
  };
  // AsUnitObservable drops the value type, so streams of prefabs, textures and scene objects fit
  // in one table. The cases are a missing file, a prefab asked for as a texture, and a texture
  // name asked for as a scene object.
  const Case cases[] = {
      {ResManager::Inst()
           ->GetResAsObservable<eng::PrefabAsset>("nope", ResLoadType::Effect)
           .AsUnitObservable(),
       "load res nopeerror"},
      {ResManager::Inst()
           ->GetResAsObservable<eng::TextureAsset>("fx1", ResLoadType::Effect)
           .AsUnitObservable(),
       "load res fx1 (Effect): cast error"},
      {ResManager::Inst()->GetNewSceneObjectAsObservable("logo.png", ResLoadType::Texture).AsUnitObservable(),
       "load res logo.png"},
  };
  for (const Case& c : cases) {
    std::string text;
    int values = 0;
    c.stream.Subscribe([&](const eng::rx::Unit&) { ++values; },
                       [&](eng::rx::Error e) {
                         // The error arrives as a stored exception, and its text can be read only
                         // by throwing it again.
                         try {
                           std::rethrow_exception(e);
                         } catch (const std::exception& ex) { text = ex.what(); }
                       });
    // Waits on the text, so an error with an empty message would time out here and be named by
    // c.error.
    ASSERT_TRUE(RunUntil([&] { return !text.empty(); }, 10)) << c.error;
    EXPECT_THAT(text, HasSubstr(c.error));
    EXPECT_EQ(values, 0);
  }
}

TEST_F(ResLoadersTest, SceneObjectStreamsYieldNewInstancesWhereAsked) {
  std::vector<game::SceneObject> got;
  ResManager::Inst()
      ->GetNewSceneObjectAsObservable("fx2", ResLoadType::Effect, glm::vec3(4, 5, 6))
      .Subscribe([&](const game::SceneObject& o) { got.push_back(o); });
  ResManager::Inst()
      ->GetNewSceneObjectAsObservable("fx2", ResLoadType::Effect)
      .Subscribe([&](const game::SceneObject& o) { got.push_back(o); });
  ASSERT_TRUE(RunUntil([&] { return got.size() == 2; }, 10));
  // ASSERT, because the checks below reach through both handles.
  ASSERT_TRUE(got[0].IsAlive() && got[1].IsAlive());
  // Two requests for one prefab give two separate objects, though both come from the same
  // resource.
  EXPECT_NE(got[0], got[1]);
  EXPECT_EQ(got[0]->name(), "fx2");
  EXPECT_EQ(got[0]->transform().position(), glm::vec3(4, 5, 6));
  // Without a position the new object stands at the origin; the position given to the first
  // request does not carry over.
  EXPECT_EQ(got[1]->transform().position(), glm::vec3(0.0F));
}

}  // namespace
