// What the rest of the client asks for ads: ADS_REQUEST_INTER_VIDEO and
// ADS_REQUEST_REWARD_VIDEO are answered with a stream that emits once, 5 rendered frames after
// the ad's outcome, and completes (empty for an interstitial; for a reward video true only
// when the reward was earned). Every answered request also sends DOT_ADS_AFTER_ADS.
// The outcome listeners are in place before the show message goes out, so an answer that
// comes back at once (nothing loaded) is not missed.
#pragma once

#include "client/core/singleton.h"
#include "engine/rx/observable.h"
#include "engine/rx/subject.h"

namespace game {

class AdsManager : public Singleton<AdsManager> {
 public:
  static constexpr int kAnswerDelayFrames = 5;

  ~AdsManager() override;
  void OnCreate() override;

  eng::rx::Observable<eng::rx::Unit> OnRequestInterVideo();
  eng::rx::Observable<bool> OnRequestRewardVideo();
};

}  // namespace game
