// The attribution and analytics bridges: the start-up events of a first and a later run read
// back from the local event file, the dots with parameters, "uid" as the only parameter, the
// developer key kept out of the log and the file, and Samp's start and resume.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/audio/audio_helper.h"
#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/game/game_manager.h"
#include "client/player/proxy_player.h"
#include "client/services/dot_events.h"
#include "client/services/local_event_file.h"
#include "client/services/samp.h"
#include "client/services/sdk_analytics.h"
#include "client/services/sdk_apps_flyer.h"
#include "client/services/service_backends.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/drivers/null/virtual_audio_device.h"
#include "engine/platform/device_id.h"
#include "tests/client/services/services_test_support.h"
#include "tests/support/client_harness.h"

namespace game {
namespace {

using test::ClientHarness;
using test::ClientHarnessOptions;
using test::EventsOf;
using test::ReadEventFile;
using test::ScratchData;

constexpr const char* kDevKey = "Qx7pLm2Rv9Tn4Wb8Kc3Zd5";  // 22 letters and digits, made up

class ServicesStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::AudioSystem::SetDefaultDeviceFactory([] { return std::make_unique<eng::VirtualAudioDevice>(); });
  }
  void TearDown() override {
    h_.reset();
    eng::AudioSystem::SetDefaultDeviceFactory({});
  }
  void StartClientToLobby() {
    h_.reset();
    h_ = std::make_unique<ClientHarness>();
    ASSERT_TRUE(h_->RunUntil([] { return GameManager::Inst()->CurrentType() == TypeStateGame::Lobby; }, 600));
  }
  std::filesystem::path EventFile() const { return data_.root() / LocalEventFile::kFileName; }

  ScratchData data_;
  std::unique_ptr<ClientHarness> h_;
};

TEST_F(ServicesStartUp, FirstAndLaterStartsSendTheirEventsPerServiceInOrder) {
  ScratchData::Set("services.attribution.dev_key", kDevKey);
  StartClientToLobby();
  const std::string uid = eng::DeviceId::Get();
  ASSERT_TRUE(eng::DeviceId::IsId(uid));

  // The services step made the four modules in order, and ADS_INIT reached the ads bridge.
  EXPECT_TRUE(h_->LogInOrder({"SDKAppsFlyer: attribution initialised", "Initializing Analytics Complete",
                              "Initializing AdMod...", "Initializing AdMod Complete...",
                              "LoadProgress:Common", "Creating AdMod Reward Video...:"}));
  // Hiding the splash is a quiet no-op here, not an error on every start.
  for (const auto& line : h_->LogLines()) { EXPECT_NE(line.kind, eng::log::LogKind::Error) << line.text; }

  const std::vector<std::string> first{"af_first_open", "af_open", "af_Login", "af_RoleLogin"};
  auto records = ReadEventFile(EventFile());
  EXPECT_EQ(EventsOf(records, "attribution"), first);
  EXPECT_EQ(EventsOf(records, "analytics"), first);
  // Attribution starts before its first event: key (as its length), app id, init, launch.
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(records[0].call, "SetDeveloperKey");
  EXPECT_EQ(records[0].params, (EventParams{{"key_length", "22"}}));
  EXPECT_EQ(records[1].call, "SetAppId");
  EXPECT_EQ(records[2].call, "Init");
  EXPECT_EQ(records[3].call, "TrackAppLaunch");
  for (const EventRecord& r : records) {
    if (r.service != "attribution" && r.service != "analytics") { continue; }
    if (r.event.empty()) { continue; }
    EXPECT_EQ(r.params, (EventParams{{"uid", uid}})) << r.event;
  }

  // The key is in neither the log nor the event file.
  for (const auto& line : h_->LogLines()) {
    EXPECT_EQ(line.text.find(kDevKey), std::string::npos) << line.text;
  }
  EXPECT_EQ(test::ReadAll(EventFile()).find(kDevKey), std::string::npos);

  // A later start (a save exists) omits the first-open event; the device id stays the same.
  ProxyPlayer::Inst()->SaveLocalPlayer();
  ASSERT_TRUE(ProxyPlayer::Inst()->FlushSave());
  std::filesystem::remove(EventFile());
  StartClientToLobby();
  records = ReadEventFile(EventFile());
  const std::vector<std::string> later{"af_open", "af_Login", "af_RoleLogin"};
  EXPECT_EQ(EventsOf(records, "attribution"), later);
  EXPECT_EQ(EventsOf(records, "analytics"), later);
  EXPECT_EQ(eng::DeviceId::Get(), uid);
  for (const auto& line : h_->LogLines()) {
    EXPECT_EQ(line.text.find(kDevKey), std::string::npos) << line.text;
  }
  EXPECT_EQ(test::ReadAll(EventFile()).find(kDevKey), std::string::npos);
}

TEST_F(ServicesStartUp, OffKeepsNoEventFile) {
  ScratchData::Set("services.backend", "off");
  StartClientToLobby();
  EXPECT_TRUE(h_->LogContains("Sending AppsFlyer:af_open"));
  EXPECT_FALSE(std::filesystem::exists(EventFile()));
}

// The bridges on their own, with an in-memory sink: each dot with its parameters.
class DotEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = std::make_unique<ClientHarness>(ClientHarnessOptions{.boot = false});
    auto sink = std::make_unique<test::MemorySink>();
    sink_ = sink.get();
    ServiceBackends::Inst()->UseSink(std::move(sink));
    SDKAppsFlyer::Inst()->PreInit();
    SDKAnalytics::Inst()->PreInit();
    sink_->records.clear();
  }
  std::vector<std::string> Sent(const std::string& service) const {
    return EventsOf(sink_->records, service);
  }

  ScratchData data_;
  std::unique_ptr<ClientHarness> h_;
  test::MemorySink* sink_ = nullptr;
};

TEST_F(DotEventsTest, EveryDotBecomesItsEventNameWithOnlyTheUid) {
  struct Case {
    std::string_view id;
    MsgArgs args;
    std::vector<std::string> events;
  };
  using T = TypeMsgIds;
  const std::vector<Case> cases{
      {T::DOT_FIGHT_WIN, MsgArgs{3, 2}, {"level_3", "level_wave_2"}},
      {T::DOT_BUY_BAT, MsgArgs{1002}, {"buy_bat_1002"}},
      {T::DOT_FIGHT_FAIL_SHOW, MsgArgs{7}, {"result_page_7"}},
      {T::DOT_BUY_ROLE, MsgArgs{5}, {"buy_role_5"}},
      {T::DOT_BUY_BALL, MsgArgs{6}, {"buy_ball_6"}},
      {T::DOT_UNLOCK_ROLE, MsgArgs{8}, {"unlock_role_8"}},
      {T::DOT_GAME_FIRST_REGISTER, MsgArgs{}, {"ge_New_Login"}},
      {T::DOT_LOTTERY_SHOW, MsgArgs{}, {"lottary_open"}},
      {T::DOT_LOTTERY_START, MsgArgs{}, {"lottary_start"}},
      {T::DOT_LOTTERY_RESULT, MsgArgs{}, {"lottary_result"}},
      {T::DOT_LOTTERY_DOUBLE, MsgArgs{}, {"reward_lottary_double"}},
      {T::DOT_GAME_FIRST_ENTER_MAIN, MsgArgs{}, {"first_login"}},
      {T::DOT_GAME_ROLE_FIRST_CREATE, MsgArgs{}, {"af_Create_role"}},
      {T::DOT_FIGHT_START, MsgArgs{}, {"game_battle"}},
      {T::DOT_TRAIL_BAT, MsgArgs{}, {"ad_trail_bat"}},
      {T::DOT_TRAIL_ROLE, MsgArgs{}, {"ad_trail_role"}},
      {T::DOT_TRAIL_CARD, MsgArgs{}, {"ad_card"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id));
    sink_->records.clear();
    MsgCenter::N(c.id, c.args);
    EXPECT_EQ(Sent("attribution"), c.events);
    EXPECT_EQ(Sent("analytics"), c.events);
    for (const EventRecord& r : sink_->records) {
      EXPECT_EQ(r.params, (EventParams{{"uid", SDKAppsFlyer::UID}}));
    }
    EXPECT_TRUE(h_->LogContains("Sending AppsFlyer:" + c.events.front()));
    EXPECT_TRUE(h_->LogContains("Sending Analytics:" + c.events.front()));
  }
  EXPECT_EQ(SDKAnalytics::UID, SDKAppsFlyer::UID);
}

// An analytics backend that fails: the error is logged, nothing is retried, the game goes on.
TEST_F(DotEventsTest, AFailingAnalyticsCallIsLoggedAsAnError) {
  struct Throwing final : IAnalyticsBackend {
    int calls = 0;
    void LogEvent(const std::string&, const std::vector<std::pair<std::string, std::string>>&) override {
      ++calls;
      throw std::runtime_error("service down");
    }
  };
  auto backend = std::make_unique<Throwing>();
  Throwing* throwing = backend.get();
  ServiceBackends::Inst()->UseAnalytics(std::move(backend));
  MsgCenter::N(TypeMsgIds::DOT_FIGHT_START);
  EXPECT_EQ(throwing->calls, 1);
  EXPECT_TRUE(h_->LogContains("SDKAnalytics: sending game_battle failed: service down"));
  EXPECT_EQ(Sent("attribution"), std::vector<std::string>{"game_battle"});
}

// Samp: the attribution start and "af_open", the social service initialised and activated;
// a resume activates it again, a pause does nothing.
TEST_F(DotEventsTest, SampStartsBothServicesAndResumeActivatesTheSocialOne) {
  struct Social final : ISocialBackend {
    bool initialized = false;
    int inits = 0;
    int activations = 0;
    bool IsInitialized() const override { return initialized; }
    void Init(std::function<void()> on_done) override {
      ++inits;
      initialized = true;
      on_done();
    }
    void ActivateApp() override { ++activations; }
  };
  auto backend = std::make_unique<Social>();
  Social* social = backend.get();
  ServiceBackends::Inst()->UseSocial(std::move(backend));

  eng::GameObject* go = eng::GameObject::Create("SampHolder");
  go->AddComponent<Samp>();
  EXPECT_EQ(social->inits, 1);
  EXPECT_EQ(social->activations, 1);
  EXPECT_TRUE(h_->LogContains("Facebook Initialized:true"));
  EXPECT_EQ(Sent("attribution"), std::vector<std::string>{"af_open"});
  ASSERT_GE(sink_->records.size(), 4u);
  EXPECT_EQ(sink_->records[0].call, "SetDeveloperKey");
  EXPECT_EQ(sink_->records[3].call, "TrackAppLaunch");

  h_->engine().SetApplicationPaused(true);
  h_->Step();
  EXPECT_EQ(social->activations, 1);
  h_->engine().SetApplicationPaused(false);
  h_->Step();
  EXPECT_EQ(social->activations, 2);
  EXPECT_EQ(social->inits, 1);
}

}  // namespace
}  // namespace game
