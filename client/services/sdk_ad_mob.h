// The ads bridge: keeps one reward video and one interstitial loaded or loading, shows them on
// ADS_REWARD_VIDEO_SHOW / ADS_INTER_VIDEO_SHOW and reports every outcome as a message
// (ADS_REWARD_VIDEO_REWARD, ADS_REWARD_VIDEO_NONE, ADS_REWARD_VIDEO_CLOSED,
// ADS_INTER_VIDEO_CLOSED); AdsManager turns those into the answers of the menus' requests.
// Each show, close or load failure leads to a fresh load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/core/singleton.h"
#include "client/services/service_interfaces.h"

namespace game {

class SDKAdMob : public Singleton<SDKAdMob> {
 public:
  // The ads service's application id, reward unit id and interstitial unit id: settings
  // "ads.app_id", "ads.reward_unit_id", "ads.inter_unit_id", read at creation.
  static inline std::string APPID;
  static inline std::string RWDID;
  static inline std::string INTID;
  // Frames a reward video's close waits for its reward before it answers "no reward": a
  // service may report the close of a watched video just before the reward.
  static constexpr int kRewardGraceFrames = 10;

  ~SDKAdMob() override;
  void OnCreate() override;

  // ADS_INIT: attach to the reward video, load it, make and load an interstitial.
  void OnAdsInit();
  void OnAdsRewardVideoShow();
  void DoShowInterVideo();
  // Loads the next reward video (step 2 of ADS_INIT).
  void RequestRewardVideo();
  // Answers a waiting interstitial request, then replaces the interstitial and loads it.
  void RequestInterVideo();

  IRewardVideo* rewardVideo = nullptr;        // the service's shared object, not owned
  std::unique_ptr<IInterstitial> interVideo;  // the current interstitial

 private:
  AdEvents RewardEvents();
  AdEvents InterEvents();
  void OnRewardClosed();
  void AnswerCloseWithoutReward();

  uint64_t shows_ = 0;         // reward videos shown so far
  uint64_t closedShow_ = 0;    // the show whose close waits for its reward
  bool rewardEarned_ = false;  // the last shown video reported its reward
};

}  // namespace game
