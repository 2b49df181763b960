// Ads bridge: loads, shows and outcome messages.
#include "client/services/sdk_ad_mob.h"

#include <sstream>

#include "client/core/callback.h"
#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/services/service_backends.h"
#include "client/timing/schedule_manager.h"
#include "client/ui/global_helper.h"

namespace game {

namespace {
// Connects ad requests, which arrive as messages, to the ads backend, and sends the backend's
// events back out as messages. Creation reads the unit ids and registers the observers; ADS_INIT
// then attaches the event handlers and starts the first loads, so a show request before it finds
// no video. Reward videos reuse one shared object, while each interstitial request replaces the
// object it owns. The show counter and reward flag link a close to the show it belongs to.
std::string Text(const IRewardVideo* v) { return v != nullptr ? v->ToString() : std::string("null"); }
std::string Text(const IInterstitial* v) { return v != nullptr ? v->ToString() : std::string("null"); }
}  // namespace

SDKAdMob::~SDKAdMob() {
  if (MsgCenter::HasInstance()) {
    MsgCenter::R(TypeMsgIds::ADS_INIT, this);
    MsgCenter::R(TypeMsgIds::ADS_INTER_VIDEO_SHOW, this);
    MsgCenter::R(TypeMsgIds::ADS_REWARD_VIDEO_SHOW, this);
  }
  // The delayed answer calls a method of this object, so a pending one is cancelled before the
  // object goes.
  if (ScheduleManager::HasInstance()) {
    ScheduleManager::Inst()->Clear(CallbackId::Of(this, &SDKAdMob::AnswerCloseWithoutReward));
  }
  // The reward video belongs to the backend and can outlive this bridge. Its handlers capture
  // this, so they are replaced with empty ones.
  if (rewardVideo != nullptr) { rewardVideo->SetEvents({}); }
  if (interVideo) { interVideo->Destroy(); }
}

void SDKAdMob::OnCreate() {
  Singleton<SDKAdMob>::OnCreate();
  ServiceBackends* services = ServiceBackends::Inst();
  // The ids are filled before the observers are registered, because the load requests those
  // observers start use them.
  APPID = services->Settings().adsAppId;
  RWDID = services->Settings().adsRewardUnitId;
  INTID = services->Settings().adsInterUnitId;
  LogW::Warning("Initializing AdMod...");
  services->Ads()->Initialize(APPID);
  LogW::Warning("Initializing AdMod Complete...");
  MsgCenter::A(TypeMsgIds::ADS_INIT, this, this, &SDKAdMob::OnAdsInit, "OnAdsInit");
  MsgCenter::A(TypeMsgIds::ADS_INTER_VIDEO_SHOW, this, this, &SDKAdMob::DoShowInterVideo, "DoShowInterVideo");
  MsgCenter::A(TypeMsgIds::ADS_REWARD_VIDEO_SHOW, this, this, &SDKAdMob::OnAdsRewardVideoShow,
               "OnAdsRewardVideoShow");
}

// [SECTION] ADS_INIT and loading

void SDKAdMob::OnAdsInit() {
  rewardVideo = ServiceBackends::Inst()->Ads()->RewardVideo();
  LogW::Warning("Creating AdMod Reward Video...:{0}", RWDID);
  // Handlers are attached before the load starts, so that an outcome reported during Load is not
  // missed.
  if (rewardVideo != nullptr) { rewardVideo->SetEvents(RewardEvents()); }
  RequestRewardVideo();
  LogW::Warning("Creating AdMod interVideo Video...:{0}", INTID);
  interVideo = ServiceBackends::Inst()->Ads()->CreateInterstitial(INTID);
  if (interVideo) { interVideo->SetEvents(InterEvents()); }
  RequestInterVideo();
}

void SDKAdMob::RequestRewardVideo() {
  LogW::Info("Reward Video Requesting!{0}", Text(rewardVideo));
  if (rewardVideo == nullptr) {
    LogW::Info("rewardVideo is null!");
    return;
  }
  rewardVideo->Load(AdRequest::Default(), RWDID);
}

void SDKAdMob::RequestInterVideo() {
  // Answers an interstitial request that waits while no ad could be shown.
  MsgCenter::N(TypeMsgIds::ADS_INTER_VIDEO_CLOSED);
  if (interVideo) { interVideo->Destroy(); }
  // A new interstitial starts without handlers, so they are attached again below, before Load.
  interVideo = ServiceBackends::Inst()->Ads()->CreateInterstitial(INTID);
  if (!interVideo) {
    LogW::Error("SDKAdMob: the ads service made no interstitial for {0}", INTID);
    return;
  }
  interVideo->SetEvents(InterEvents());
  LogW::Info("Inter Video Requesting!");
  interVideo->Load(AdRequest::Default());
}

// [SECTION] handlers

AdEvents SDKAdMob::RewardEvents() {
  AdEvents e;
  e.onLoaded = [] { LogW::Info("Reward Video Loaded!"); };
  e.onRewarded = [this] {
    LogW::Warning("Reward Video Reward!");
    // Set before the message goes out. It also makes a pending AnswerCloseWithoutReward return
    // without answering, so a reward that follows the close is the only answer.
    rewardEarned_ = true;
    MsgCenter::N(TypeMsgIds::ADS_REWARD_VIDEO_REWARD, MsgArgs{true});
  };
  e.onFailedToLoad = [](const std::string& message) {
    LogW::Warning("Reward Video Failed!{0}", message);
    // A failed load also answers with false, so a request does not wait for a video that will not
    // come.
    MsgCenter::N(TypeMsgIds::ADS_REWARD_VIDEO_REWARD, MsgArgs{false});
  };
  e.onClosed = [this] { OnRewardClosed(); };
  return e;
}

void SDKAdMob::OnRewardClosed() {
  LogW::Info("Reward Video Closed!");
  const bool earned = rewardEarned_;
  // Remembers which show was closed, so that the delayed answer can tell whether another one has
  // started since.
  closedShow_ = shows_;
  // A video closed before its reward answers the waiting request with false, so a menu never
  // waits for ever. The answer waits a few frames: a watched video whose service reports the
  // close just before the reward is answered by the reward.
  if (!earned) {
    ScheduleManager::Inst()->FrameOnce(
        kRewardGraceFrames,
        Action::Of(this, &SDKAdMob::AnswerCloseWithoutReward, "AnswerCloseWithoutReward"));
  }
  // The next video is requested at once, without waiting for the grace frames; loading changes
  // neither shows_ nor rewardEarned_.
  RequestRewardVideo();
}

void SDKAdMob::AnswerCloseWithoutReward() {
  // The reward came after the close, or another video was shown meanwhile.
  if (rewardEarned_ || closedShow_ != shows_) { return; }
  MsgCenter::N(TypeMsgIds::ADS_REWARD_VIDEO_CLOSED, MsgArgs{false});
}

AdEvents SDKAdMob::InterEvents() {
  AdEvents e;
  e.onLoaded = [] { LogW::Info("Inter Video Loaded!"); };
  e.onFailedToLoad = [](const std::string& message) {
    LogW::Info("Inter Video Failed!{0}", message);
    MsgCenter::N(TypeMsgIds::ADS_INTER_VIDEO_CLOSED);
  };
  e.onClosed = [this] {
    LogW::Info("Inter Video Closed!");
    MsgCenter::N(TypeMsgIds::ADS_INTER_VIDEO_CLOSED);
    RequestInterVideo();
  };
  return e;
}

// [SECTION] showing

void SDKAdMob::OnAdsRewardVideoShow() {
  LogW::Warning("Try to show reward video");
  if (rewardVideo != nullptr && rewardVideo->IsLoaded()) {
    LogW::Warning("Showing reward video:{0}", Text(rewardVideo));
    // The count goes up and the flag is cleared before Show, so that events raised during Show
    // already belong to the new video and an earlier reward is not taken for this one.
    ++shows_;
    rewardEarned_ = false;
    rewardVideo->Show();
    return;
  }
  GlobalHelper::Hint("video is not ready, try later");
  MsgCenter::N(TypeMsgIds::ADS_REWARD_VIDEO_NONE, MsgArgs{false});
  // This load serves a later try; the current request was already answered by
  // ADS_REWARD_VIDEO_NONE.
  RequestRewardVideo();
}

void SDKAdMob::DoShowInterVideo() {
  LogW::Warning("Show Inter Video{0}", Text(interVideo.get()));
  if (interVideo && interVideo->IsLoaded()) {
    LogW::Warning("Do Show Inter Video");
    interVideo->Show();
    return;
  }
  LogW::Warning("RequestInterVideo");
  // Nothing is shown for this request. RequestInterVideo first sends ADS_INTER_VIDEO_CLOSED, which
  // lets the waiting caller go on, and then loads an interstitial for a later show.
  RequestInterVideo();
}

}  // namespace game
