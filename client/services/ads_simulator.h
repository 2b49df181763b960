// The ads backend of this client: a simulator on the frame clock, so every outcome of the ads
// flow happens for real. A load finishes after load_seconds and is filled with probability
// fill_rate (else it fails with "No fill"); a shown video plays for video_seconds, during
// which the full-screen ad panel counts down and, after close_button_seconds, offers a close
// button. Closing early ends the video without a reward; a video watched to its end reports
// its reward and its close in the configured order. Every call and outcome is also recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/services/ad_panel.h"
#include "client/services/recording_backends.h"
#include "client/services/service_interfaces.h"

namespace game {

struct AdsSimulatorOptions {
  double fill_rate = 1.0;  // 0..1
  double load_seconds = 1.0;
  double video_seconds = 6.0;
  double close_button_seconds = 3.0;
  bool reward_before_close = true;  // false: the close is reported first, then the reward
  bool show_panel = true;           // false: the video plays on the clock with nothing drawn
  uint64_t seed = 1;                // of the fill draws, so runs repeat
};

class AdsSimulator final : public IAdsBackend {
 public:
  AdsSimulator(AdsSimulatorOptions options, EventRecorder recorder);
  ~AdsSimulator() override;

  void Initialize(const std::string& app_id) override;
  IRewardVideo* RewardVideo() override;
  std::unique_ptr<IInterstitial> CreateInterstitial(const std::string& unit_id) override;

  // Advances loads and the playing video; driven every frame with its unscaled length.
  void Tick(double seconds);

  // The video now playing: its panel (null without one or when nothing plays) and a press of
  // its close button, as a player would (only once the button shows).
  AdPanel* Panel() const;
  bool Playing() const;
  bool PressClose();
  const AdsSimulatorOptions& options() const { return options_; }

  class Video;  // one ad object (the reward video or an interstitial)

 private:
  friend class Video;
  struct Playback;
  bool Filled();
  void Play(Video* video);
  void EndPlayback(bool watched, bool notify);
  void Forget(Video* video);

  AdsSimulatorOptions options_;
  EventRecorder recorder_;
  std::mt19937_64 random_;
  std::unique_ptr<Video> reward_;
  std::vector<Video*> videos_;  // every live ad object, for the clock
  std::unique_ptr<Playback> playback_;
  int next_inter_ = 1;
};

}  // namespace game
