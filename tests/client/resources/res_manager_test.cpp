// The resource front and its load queue: load paths per kind, merged requests, at most two
// loads at once, the cache by kind, failures that cache nothing, clearing and template use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

#include "client/resources/res_load_helper.h"
#include "client/resources/res_load_msg_ab.h"
#include "client/resources/res_load_msg_bin.h"
#include "client/resources/res_load_msg_config.h"
#include "client/resources/res_load_msg_manager.h"
#include "client/resources/res_load_msg_texture.h"
#include "client/resources/res_load_msg_ui_package.h"
#include "client/resources/res_manager.h"
#include "engine/core/game_object.h"
#include "res_test_support.h"

namespace {

using game::ResLoadMsgManager;
using game::ResLoadType;
using game::ResManager;
using res_test::PrefabJson;
using testing::ElementsAre;
using testing::HasSubstr;

// Both accessors ask for the singleton on each call and keep no pointer. The base TearDown
// destroys all registered singletons, so a pointer held beyond one test would dangle.
class ResManagerTest : public res_test::ResTest {
 protected:
  ResManager& res() { return *ResManager::Inst(); }
  ResLoadMsgManager& msgs() { return *ResLoadMsgManager::Inst(); }
};

// Plain TEST without the fixture, since the helper is used here with no engine or resource root.
// Each row asks for the name "x" and states the load path and message class expected for that
// kind. Scene and Camera share one folder, Config and Shader pass the name through unchanged, and
// the value 42, outside the named kinds, falls back to the bare name and the ResLoadMsgAB class.
TEST(ResLoadHelperTest, EveryKindHasItsLoadPathAndMessageClass) {
  struct Case {
    ResLoadType type;
    const char* path;
    // A reference, because std::type_info cannot be copied. The objects typeid refers to live
    // until the program ends, so the table may point at them.
    const std::type_info& msg;
  };
  const Case cases[] = {
      {ResLoadType::UI, "Wdg/x", typeid(game::ResLoadMsgUiPackage)},
      {ResLoadType::UI_Gun, "Cannons/x", typeid(game::ResLoadMsgUiPackage)},
      {ResLoadType::UI_Bullet, "Bullet/x", typeid(game::ResLoadMsgUiPackage)},
      {ResLoadType::UI_Net, "Net/x", typeid(game::ResLoadMsgUiPackage)},
      {ResLoadType::Effect, "Effect/x.prefab", typeid(game::ResLoadMsgAB)},
      {ResLoadType::Anim, "Anims/x.anim", typeid(game::ResLoadMsgAB)},
      {ResLoadType::Bullets, "Bullets/x.prefab", typeid(game::ResLoadMsgAB)},
      {ResLoadType::Player, "Player/x.prefab", typeid(game::ResLoadMsgAB)},
      {ResLoadType::Enemies, "Enemies/x.prefab", typeid(game::ResLoadMsgAB)},
      {ResLoadType::Weapons, "Weapons/x.prefab", typeid(game::ResLoadMsgAB)},
      {ResLoadType::Scene, "Scene/x.prefab", typeid(game::ResLoadMsgAB)},
      {ResLoadType::Fish, "Fish/x.prefab", typeid(game::ResLoadMsgAB)},
      {ResLoadType::Camera, "Scene/x.prefab", typeid(game::ResLoadMsgAB)},
      {ResLoadType::Texture, "Images/x", typeid(game::ResLoadMsgTexture)},
      {ResLoadType::Config, "x", typeid(game::ResLoadMsgConfig)},
      {ResLoadType::Shader, "x", typeid(game::ResLoadMsgAB)},
      {ResLoadType::Audio, "Music/x.mp3", typeid(game::ResLoadMsgAB)},
      {ResLoadType::BinSync, "Bin/x.bin", typeid(game::ResLoadMsgBin)},
      {ResLoadType::AB, "x.prefab", typeid(game::ResLoadMsgAB)},
      {static_cast<ResLoadType>(42), "x", typeid(game::ResLoadMsgAB)},
  };
  const game::ResLoadHelper helper;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    EXPECT_EQ(helper.GetURLByTypeResource(c.type, "x"), c.path);
    const auto msg = helper.CreateLoadMsg(c.type);
    // Must stop the test here, because the next line dereferences the pointer.
    ASSERT_NE(msg, nullptr);
    // typeid on a reference to a polymorphic object gives its dynamic class; typeid(msg) would
    // give the pointer's type instead.
    const auto& made = *msg;
    EXPECT_EQ(typeid(made), c.msg);
  }
}

TEST_F(ResManagerTest, RequestsForOneResourceShareOneMessageAndEachRequesterIsCalledOnce) {
  Write("Enemies/grunt.prefab", PrefabJson("grunt"));
  auto a = Need("a");
  auto b = Need("b");
  // A false result means the resource is not cached yet, and the requester is called later.
  EXPECT_FALSE(res().GetRes("grunt", ResLoadType::Enemies, a));
  EXPECT_FALSE(res().GetRes("grunt", ResLoadType::Enemies, b));
  EXPECT_FALSE(res().GetRes("grunt", ResLoadType::Enemies, a));  // the same requester again
  EXPECT_EQ(msgs().LoadingCount(), 1);
  // Running loads are found by kind and full load path, not by the short name given to GetRes. The
  // pointer is kept to show further down that this same message object ends up in the cache.
  const auto msg = msgs().FindLoadMsg(ResLoadType::Enemies, "Enemies/grunt.prefab");
  ASSERT_NE(msg, nullptr);
  EXPECT_TRUE(events_.empty()) << "loads end in a later frame";

  ASSERT_TRUE(RunUntil([&] { return !events_.empty(); }, 5));
  // Requesters are called in the order they asked, and the third request added no second "a"
  // entry. URL() is the short name "grunt", not the path under Enemies/.
  EXPECT_THAT(events_, ElementsAre("a ok grunt", "b ok grunt"));
  EXPECT_EQ(msgs().LoadingCount(), 0);
  EXPECT_EQ(msgs().FindLoadMsg(ResLoadType::Enemies, "Enemies/grunt.prefab"), nullptr);
  EXPECT_EQ(res().GetCachedMsg("grunt", ResLoadType::Enemies), msg);

  // Cached: answered at once, no callback, no new load.
  const game::ResObject hit = res().GetRes("grunt", ResLoadType::Enemies, Need("c"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.As<eng::PrefabAsset>()->prefab().root().name, "grunt");
  EXPECT_EQ(msgs().LoadingCount(), 0);
  // Gives a wrongly queued callback for "c" time to arrive; the event count must stay at the two
  // from before.
  Step(2);
  EXPECT_EQ(events_.size(), 2U);
}

TEST_F(ResManagerTest, AtMostTwoLoadsRunAndEachEndStartsTheNext) {
  const std::vector<std::string> names = {"e0", "e1", "e2", "e3", "e4"};
  for (const auto& n : names) { Write("Effect/" + n + ".prefab", PrefabJson(n)); }
  int most = 0;
  // Requester that samples the number of running loads inside the callback, the moment at which
  // one load ends and another may start. Sampling between frames alone could miss a short peak
  // there.
  struct Watch : game::INeedResource {
    ResLoadMsgManager* m;
    int* most;
    std::vector<std::string>* events;
    void OnLoaded(game::IResLoadMsg& msg) override {
      *most = std::max(*most, m->LoadingCount());
      events->push_back(msg.URL());
    }
    void OnError(game::IResLoadMsg&) override { ADD_FAILURE(); }
  };
  for (const auto& n : names) {
    auto w = std::make_shared<Watch>();
    w->m = &msgs();
    w->most = &most;
    w->events = &events_;
    res().GetRes(n, ResLoadType::Effect, w);
    // Also sampled after each request, since the peak might be reached while requests are still
    // being added.
    most = std::max(most, msgs().LoadingCount());
  }
  // Five requests against a limit of two: e0 and e1 are loading, e2, e3 and e4 wait.
  EXPECT_EQ(msgs().LoadingCount(), 2);
  EXPECT_EQ(msgs().QueuedCount(), 3U);

  // The first two end in one frame; each end starts one more.
  ASSERT_TRUE(RunUntil([&] { return !events_.empty(); }, 5));
  EXPECT_THAT(events_, ElementsAre("e0", "e1"));
  // e0 and e1 are done, e2 and e3 have taken their places, and e4 alone is still queued.
  EXPECT_EQ(msgs().LoadingCount(), 2);
  EXPECT_EQ(msgs().QueuedCount(), 1U);

  ASSERT_TRUE(RunUntil([&] { return events_.size() == names.size(); }, 10));
  EXPECT_EQ(events_, names);  // first in, first out
  // Covers the samples from both places: after each request and inside each callback.
  EXPECT_LE(most, ResLoadMsgManager::MAX_LOADING);
  EXPECT_EQ(msgs().LoadingCount(), 0);
  EXPECT_EQ(msgs().QueuedCount(), 0U);
}

TEST_F(ResManagerTest, OneNameUnderTwoKindsLoadsTwiceAndIsCachedApart) {
  Write("Scene/level1.prefab", PrefabJson("level1"));
  // Both kinds map to Scene/level1.prefab, so the path alone cannot tell the two requests apart.
  // The kind has to be part of the key for merging running loads as well as for the cache.
  res().GetRes("level1", ResLoadType::Scene, Need("scene"));
  res().GetRes("level1", ResLoadType::Camera, Need("camera"));
  EXPECT_EQ(msgs().LoadingCount(), 2);
  ASSERT_TRUE(RunUntil([&] { return events_.size() == 2; }, 5));
  EXPECT_THAT(events_, ElementsAre("scene ok level1", "camera ok level1"));
  EXPECT_EQ(res().CachedCount(ResLoadType::Scene), 1U);
  EXPECT_EQ(res().CachedCount(ResLoadType::Camera), 1U);
  EXPECT_NE(res().GetCachedMsg("level1", ResLoadType::Scene),
            res().GetCachedMsg("level1", ResLoadType::Camera));
  EXPECT_EQ(res().GetPrefabGO("level1", ResLoadType::Effect), nullptr) << "another kind knows nothing of it";
}

TEST_F(ResManagerTest, AFailedLoadReportsTheFileCachesNothingAndTheNextRequestLoadsAgain) {
  struct Case {
    const char* name;
    // The three rows fail at different stages: no file at all, JSON cut off in the middle, and
    // valid JSON naming a component type that is not registered.
    const char* content;  // nullptr: no file
    const char* error;
  };
  const Case cases[] = {
      {"missing", nullptr, "Enemies/missing.prefab: not found"},
      {"broken", "{\"root\": ", "Enemies/broken.prefab: malformed JSON"},
      {"unknown", R"({"root": {"name": "u", "components": [{"type": "NoSuchThing"}]}})",
       "Enemies/unknown.prefab: /u: unknown component 'NoSuchThing'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share events_, so it is emptied for the count of two below to hold for each row.
    events_.clear();
    if (c.content != nullptr) { Write(std::string("Enemies/") + c.name + ".prefab", c.content); }
    res().GetRes(c.name, ResLoadType::Enemies, Need("a"));
    // Two requesters share the failing load, and both must get the error.
    res().GetRes(c.name, ResLoadType::Enemies, Need("b"));
    ASSERT_TRUE(RunUntil([&] { return events_.size() == 2; }, 5));
    EXPECT_THAT(events_[0], HasSubstr(c.error));
    EXPECT_THAT(events_[1], HasSubstr(c.error));
    EXPECT_EQ(msgs().LoadingCount(), 0);
    EXPECT_EQ(res().GetCachedMsg(c.name, ResLoadType::Enemies), nullptr);
    EXPECT_TRUE(LogContains(c.error));

    // The failure must not be remembered. Finding a message under the same path right after this
    // call shows that a new load was started.
    res().GetRes(c.name, ResLoadType::Enemies, Need("again"));
    EXPECT_NE(msgs().FindLoadMsg(ResLoadType::Enemies, std::string("Enemies/") + c.name + ".prefab"),
              nullptr);
    // Lets the repeated load end before the next row, otherwise its "again" event could land after
    // events_ was cleared and spoil the next count.
    ASSERT_TRUE(RunUntil([&] { return msgs().LoadingCount() == 0; }, 5));
  }
}

TEST_F(ResManagerTest, BytesLoadInsideTheRequestAndAPathLeavingTheRootsIsRefused) {
  Write("Bin/data.bin", "abc");
  res().GetRes("data", ResLoadType::BinSync, Need("a"));
  // No frame has been stepped since the request, so the callback must have run inside GetRes.
  EXPECT_THAT(events_, ElementsAre("a ok data"));
  // A null requester is accepted. The result comes back directly because the bytes are cached by
  // now.
  const auto bytes = res().GetRes("data", ResLoadType::BinSync, nullptr).As<eng::BytesAsset>();
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes->bytes().size(), 3U);

  events_.clear();
  // The load path becomes Bin/../../etc/passwd.bin: the first ".." cancels Bin, the second would
  // climb above the root.
  res().GetRes("../../etc/passwd", ResLoadType::BinSync, Need("b"));
  // The refusal arrives inside the request too, again without a frame step.
  ASSERT_EQ(events_.size(), 1U);
  EXPECT_THAT(events_[0], HasSubstr("b error"));
  EXPECT_THAT(events_[0], HasSubstr("'..' would leave the resource roots"));
  EXPECT_EQ(msgs().LoadingCount(), 0);
}

TEST_F(ResManagerTest, TexturesLoadAsImagesAndTheCacheOnlyLookUpsAnswerNothingForOtherKinds) {
  Write("Images/logo.png", res_test::PngBytes(3, 2));
  Write("Effect/fx.prefab", PrefabJson("fx"));
  // Texture names carry their extension, since the load path is just "Images/" plus the name.
  res().GetTexture("logo.png", ResLoadType::Texture, Need("t"));
  res().GetRes("fx", ResLoadType::Effect, Need("p"));
  ASSERT_TRUE(RunUntil([&] { return events_.size() == 2; }, 5));
  // Without a requester argument this call is a look-up in the cache.
  const auto tex = res().GetTexture("logo.png", ResLoadType::Texture);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 3);
  EXPECT_EQ(res().GetTexture("fx", ResLoadType::Effect), nullptr) << "a prefab is not a texture";
  EXPECT_EQ(res().GetPrefabGO("logo.png", ResLoadType::Texture), nullptr) << "a texture is not a template";
  EXPECT_EQ(res().GetNewPrefabGO("nothing", ResLoadType::Effect), nullptr);
}

TEST_F(ResManagerTest, ScaledInstancesRescaleTheCachedTemplateForLaterInstances) {
  Write("Effect/spark.prefab", PrefabJson("spark"));
  // With no requester nothing is recorded in events_, so the wait below polls the cache for the
  // template instead.
  res().GetRes("spark", ResLoadType::Effect, nullptr);
  ASSERT_TRUE(RunUntil([&] { return res().GetPrefabGO("spark", ResLoadType::Effect) != nullptr; }, 5));

  // Position and scale go to the new instance, but the scale is also written into the cached
  // template. The file gives no scale, so the 2.0 seen from here on comes from this call.
  eng::GameObject* big = res().GetNewPrefabGO("spark", ResLoadType::Effect, glm::vec3(1, 2, 3), 2.0F);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->transform().position(), glm::vec3(1, 2, 3));
  EXPECT_EQ(big->transform().localScale(), glm::vec3(2.0F));
  // No scale is passed, yet the instance gets 2.0, because it is copied from the template the
  // previous call changed. Callers that need a given scale have to pass it.
  eng::GameObject* later = res().GetNewPrefabGO("spark", ResLoadType::Effect);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->transform().localScale(), glm::vec3(2.0F));
  EXPECT_EQ(res().GetPrefabGO("spark", ResLoadType::Effect)->prefab().root().scale, glm::vec3(2.0F));

  res().DestroyNewPrefabGO(big);
  // The overload taking a transform destroys the object that owns it, as the handle check below
  // shows.
  res().DestroyNewPrefabGO(&later->transform());
  // Handles are checked after the step because the raw pointers may refer to destroyed objects by
  // then.
  const eng::Handle<eng::GameObject> a(big), b(later);
  Step(1);
  EXPECT_FALSE(a.IsAlive());
  EXPECT_FALSE(b.IsAlive());
}

}  // namespace
