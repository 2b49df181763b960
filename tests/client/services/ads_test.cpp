// Ads through a headless client in the lobby: the ads bridge and AdsManager over the ads
// simulator on the frame clock. Reward requests with nothing loaded, a watched video (both
// orders of reward and close), an early close by a real tap on the panel's close button,
// interstitial requests with and without an ad, and load failures.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/callback.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/game/game_manager.h"
#include "client/services/ad_panel.h"
#include "client/services/ads_manager.h"
#include "client/services/ads_simulator.h"
#include "client/services/sdk_ad_mob.h"
#include "client/services/service_backends.h"
#include "client/ui/hint_com.h"
#include "client/ui/hint_manager.h"
#include "engine/audio/audio_system.h"
#include "engine/drivers/null/virtual_audio_device.h"
#include "engine/rx/disposable.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_text_field.h"
#include "tests/client/services/services_test_support.h"
#include "tests/support/client_harness.h"

namespace game {
namespace {

using test::ClientHarness;
using test::ScratchData;

// What a request's answer stream delivered, and after how many frames.
template <class T>
struct Answer {
  std::vector<T> values;
  bool completed = false;
  int frame = -1;  // the step (counted from the request) in which the value came
};

class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::AudioSystem::SetDefaultDeviceFactory([] { return std::make_unique<eng::VirtualAudioDevice>(); });
  }
  void TearDown() override {
    for (auto& d : subs_) { d->Dispose(); }
    h_.reset();
    eng::AudioSystem::SetDefaultDeviceFactory({});
  }

  // The client in the lobby with the simulator set as given; ads loaded when fill allows.
  void Start(double fill_rate, const std::string& order = "reward_first") {
    ScratchData::Set("ads.sim.fill_rate", std::to_string(fill_rate));
    ScratchData::Set("ads.sim.load_seconds", "0.5");
    ScratchData::Set("ads.sim.video_seconds", "2");
    ScratchData::Set("ads.sim.close_button_seconds", "1");
    ScratchData::Set("ads.sim.order", order);
    h_ = std::make_unique<ClientHarness>();
    ASSERT_TRUE(h_->RunUntil([] { return GameManager::Inst()->CurrentType() == TypeStateGame::Lobby; }, 600));
    h_->Step(45);  // the first loads finish (0.5 s)
    MsgCenter::A(TypeMsgIds::DOT_ADS_AFTER_ADS, this, CallbackId::Token(this, 1), [this] { ++afterAds_; });
  }
  AdsSimulator& Sim() const { return *ServiceBackends::Inst()->Simulator(); }

  // Requests, then steps until the answer completes (at most max_frames).
  Answer<bool> RequestReward(int max_frames = 600, const std::function<void(int)>& each_frame = {}) {
    auto answer = std::make_shared<Answer<bool>>();
    auto stream = MsgCenter::GAsObservable<bool>(TypeMsgIds::ADS_REQUEST_REWARD_VIDEO);
    int frame = 0;
    subs_.push_back(stream.Subscribe(
        [answer, &frame](const bool& v) {
          answer->values.push_back(v);
          answer->frame = frame;
        },
        {}, [answer] { answer->completed = true; }));
    for (frame = 1; frame <= max_frames && !answer->completed; ++frame) {
      h_->Step();
      if (each_frame) { each_frame(frame); }
    }
    return *answer;
  }
  Answer<eng::rx::Unit> RequestInter(int max_frames = 600) {
    auto answer = std::make_shared<Answer<eng::rx::Unit>>();
    auto stream = MsgCenter::GAsObservable(TypeMsgIds::ADS_REQUEST_INTER_VIDEO);
    int frame = 0;
    subs_.push_back(stream.Subscribe(
        [answer, &frame](const eng::rx::Unit& v) {
          answer->values.push_back(v);
          answer->frame = frame;
        },
        {}, [answer] { answer->completed = true; }));
    for (frame = 1; frame <= max_frames && !answer->completed; ++frame) { h_->Step(); }
    return *answer;
  }
  bool HintShown(const std::string& text) const {
    for (HintCom* hint : HintManager::Inst()->hintListShowing) {
      if (hint->Text() == text) { return true; }
    }
    return false;
  }
  void TapCentreOf(const eng::ui::UIObject& obj) {
    const eng::ui::Vec2 c = obj.LocalToGlobal({obj.width() / 2.0F, obj.height() / 2.0F});
    const float screen_h = static_cast<float>(h_->engine().screen().height);
    h_->TouchDown(c.x, screen_h - c.y);
    h_->Step();
    h_->TouchUp();
  }

  ScratchData data_;
  std::unique_ptr<ClientHarness> h_;
  std::vector<eng::rx::Disposable> subs_;
  int afterAds_ = 0;
};

TEST_F(AdsTest, RewardWithNothingLoadedHintsAnswersFalseFiveFramesLaterAndLoadsAgain) {
  Start(0.0);  // nothing ever fills
  ASSERT_FALSE(SDKAdMob::Inst()->rewardVideo->IsLoaded());
  const int loads_before = h_->LogCount("Reward Video Requesting!");
  const Answer<bool> answer = RequestReward();
  EXPECT_TRUE(answer.completed);
  EXPECT_EQ(answer.values, std::vector<bool>{false});
  // Sent between frames, the outcome counts for the next frame; it passes 5 frames after it.
  EXPECT_EQ(answer.frame, 1 + AdsManager::kAnswerDelayFrames);
  EXPECT_EQ(afterAds_, 1);
  EXPECT_TRUE(HintShown("video is not ready, try later"));
  EXPECT_EQ(h_->LogCount("Reward Video Requesting!"), loads_before + 1);
  EXPECT_TRUE(h_->LogContains("OnN: Ads request reward video  false"));
  EXPECT_TRUE(h_->LogContains("OnC: Ads request reward video Compelete"));
  // The failed reload answers nobody and leaves no listener behind.
  h_->Step(60);
  EXPECT_EQ(afterAds_, 1);
  EXPECT_EQ(MsgCenter::Inst()->ObserverCount(TypeMsgIds::ADS_REWARD_VIDEO_REWARD), 0u);
}

TEST_F(AdsTest, AWatchedVideoAnswersTrueInEitherOrderOfRewardAndClose) {
  for (const char* order : {"reward_first", "close_first"}) {
    SCOPED_TRACE(order);
    afterAds_ = 0;
    Start(1.0, order);
    ASSERT_TRUE(SDKAdMob::Inst()->rewardVideo->IsLoaded());
    bool panel_seen = false;
    const Answer<bool> answer = RequestReward(600, [&](int) {
      if (AdPanel* panel = Sim().Panel()) {
        panel_seen = true;
        EXPECT_EQ(panel->View()->parent(), &eng::ui::UIRoot::Inst());
        EXPECT_EQ(eng::ui::UIRoot::Inst().GetChildAt(eng::ui::UIRoot::Inst().numChildren() - 1),
                  panel->View());
      }
    });
    EXPECT_TRUE(panel_seen);
    EXPECT_EQ(answer.values, std::vector<bool>{true});
    EXPECT_EQ(afterAds_, 1);
    EXPECT_EQ(Sim().Panel(), nullptr);
    // The next video loads after the close.
    h_->Step(40);
    EXPECT_TRUE(SDKAdMob::Inst()->rewardVideo->IsLoaded());
    EXPECT_TRUE(h_->LogInOrder({"Showing reward video:", "Reward Video", "Reward Video Loaded!"}));
    h_.reset();
  }
}

TEST_F(AdsTest, ClosingTheVideoEarlyByItsButtonAnswersFalse) {
  Start(1.0);
  auto answer = std::make_shared<Answer<bool>>();
  subs_.push_back(MsgCenter::GAsObservable<bool>(TypeMsgIds::ADS_REQUEST_REWARD_VIDEO)
                      .Subscribe([answer](const bool& v) { answer->values.push_back(v); }, {},
                                 [answer] { answer->completed = true; }));
  h_->Step(2);
  AdPanel* panel = Sim().Panel();
  ASSERT_NE(panel, nullptr);
  auto* title = dynamic_cast<eng::ui::UITextField*>(panel->View()->GetChild("title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "Ad");
  EXPECT_EQ(panel->Countdown()->text(), "2");
  EXPECT_FALSE(panel->CloseButton()->visible());  // not before a second has passed
  h_->Step(60);
  ASSERT_NE(Sim().Panel(), nullptr);
  EXPECT_TRUE(panel->CloseButton()->visible());
  EXPECT_EQ(panel->Countdown()->text(), "1");
  TapCentreOf(*panel->CloseButton());
  for (int i = 0; i < 60 && !answer->completed; ++i) { h_->Step(); }
  EXPECT_TRUE(answer->completed);
  EXPECT_EQ(answer->values, std::vector<bool>{false});
  EXPECT_EQ(afterAds_, 1);
  EXPECT_EQ(Sim().Panel(), nullptr);
  EXPECT_FALSE(h_->LogContains("Reward Video Reward!"));
}

TEST_F(AdsTest, InterstitialRequestsCompleteWithAndWithoutAnAd) {
  Start(0.0);
  // Nothing loaded: each of two requests in a row is answered as if the ad had closed.
  const auto first = RequestInter();
  const auto second = RequestInter();
  EXPECT_TRUE(first.completed);
  EXPECT_TRUE(second.completed);
  EXPECT_EQ(first.values.size(), 1u);
  EXPECT_EQ(second.values.size(), 1u);
  EXPECT_EQ(afterAds_, 2);
  EXPECT_EQ(h_->LogCount("RequestInterVideo"), 2);

  // Two requests in the same frame, nothing loaded: each gets its answer.
  h_.reset();
  afterAds_ = 0;
  Start(0.0);
  int answered = 0;
  for (int i = 0; i < 2; ++i) {
    subs_.push_back(MsgCenter::GAsObservable(TypeMsgIds::ADS_REQUEST_INTER_VIDEO)
                        .Subscribe([](const eng::rx::Unit&) {}, {}, [&answered] { ++answered; }));
  }
  h_->Step(10);
  EXPECT_EQ(answered, 2);

  // With an ad: shown, played, closed, answered; the next one loads.
  h_.reset();
  afterAds_ = 0;
  Start(1.0);
  ASSERT_TRUE(SDKAdMob::Inst()->interVideo->IsLoaded());
  const auto shown = RequestInter();
  EXPECT_TRUE(shown.completed);
  EXPECT_GT(shown.frame, 100);  // after the 2 s video, not at once
  EXPECT_EQ(afterAds_, 1);
  EXPECT_TRUE(h_->LogInOrder({"Do Show Inter Video", "Inter Video Closed!", "Inter Video Requesting!"}));
}

// Each request listens under an owner of its own: a second request made while the first waits
// is answered too (one shared owner would let the first answer remove the second's listeners).
TEST_F(AdsTest, ARequestMadeWhileAnotherWaitsIsAnsweredToo) {
  Start(1.0);
  std::vector<bool> first;
  std::vector<bool> second;
  int completed = 0;
  subs_.push_back(
      MsgCenter::GAsObservable<bool>(TypeMsgIds::ADS_REQUEST_REWARD_VIDEO)
          .Subscribe([&first](const bool& v) { first.push_back(v); }, {}, [&completed] { ++completed; }));
  h_->Step(2);
  ASSERT_TRUE(Sim().Playing());
  // The video is playing, so nothing is loaded for the second request.
  subs_.push_back(
      MsgCenter::GAsObservable<bool>(TypeMsgIds::ADS_REQUEST_REWARD_VIDEO)
          .Subscribe([&second](const bool& v) { second.push_back(v); }, {}, [&completed] { ++completed; }));
  for (int i = 0; i < 600 && completed < 2; ++i) { h_->Step(); }
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(second, std::vector<bool>{false});
  EXPECT_EQ(first.size(), 1u);
  EXPECT_EQ(afterAds_, 2);
}

TEST_F(AdsTest, AFailedReloadSendsARewardOfFalse) {
  Start(0.0);
  std::vector<bool> values;
  subs_.push_back(MsgCenter::AAsObservable<bool>(TypeMsgIds::ADS_REWARD_VIDEO_REWARD, this)
                      .Subscribe([&values](const bool& v) { values.push_back(v); }));
  SDKAdMob::Inst()->RequestRewardVideo();
  h_->Step(40);
  EXPECT_EQ(values, std::vector<bool>{false});
  EXPECT_TRUE(h_->LogContains("Reward Video Failed!No fill"));
}

}  // namespace
}  // namespace game
