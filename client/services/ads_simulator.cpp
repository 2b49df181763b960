// The ads simulator: ad objects, their loads and the one playing video.
#include "client/services/ads_simulator.h"

#include <algorithm>
#include <utility>

#include "client/diagnostics/log_w.h"

namespace game {

// [SECTION] ad objects

class AdsSimulator::Video final : public IRewardVideo, public IInterstitial {
 public:
  // A load runs Idle, Loading, Loaded and a show runs Loaded, Showing, Idle, so each show needs a
  // fresh load. A load without fill falls back to Idle. Destroyed is final: Load and Show both
  // refuse it.
  enum class State { Idle, Loading, Loaded, Showing, Destroyed };

  Video(AdsSimulator* owner, bool reward, std::string unit_id, std::string name)
      : owner_(owner), reward_(reward), unit_id_(std::move(unit_id)), name_(std::move(name)) {
    owner_->videos_.push_back(this);
  }
  ~Video() override {
    if (owner_ != nullptr) { owner_->Forget(this); }
  }

  void SetEvents(AdEvents events) override { events_ = std::move(events); }
  void Load(const AdRequest& /*request*/, const std::string& unit_id) override {
    unit_id_ = unit_id;
    Load(AdRequest::Default());
  }
  // Only starts the countdown; the outcome comes from a later Tick, even with load_seconds 0.
  // Calling it again while Loading or Loaded starts the wait over, and a loaded ad is given up for
  // a new draw.
  void Load(const AdRequest& /*request*/) override {
    if (owner_ == nullptr || state_ == State::Destroyed || state_ == State::Showing) { return; }
    Record(reward_ ? "LoadRewardVideo" : "LoadInterstitial", "");
    state_ = State::Loading;
    load_left_ = owner_->options_.load_seconds;
  }
  bool IsLoaded() const override { return state_ == State::Loaded; }
  void Show() override {
    if (owner_ == nullptr || state_ != State::Loaded) { return; }
    Record(reward_ ? "ShowRewardVideo" : "ShowInterstitial", "");
    state_ = State::Showing;
    owner_->Play(this);
  }
  // Ends a running playback without calling its handlers, though the close is still recorded.
  // EndPlayback sets the state to Idle, so Destroyed has to be set after it.
  void Destroy() override {
    if (state_ == State::Destroyed) { return; }
    Record("DestroyInterstitial", "");
    if (state_ == State::Showing && owner_ != nullptr) { owner_->EndPlayback(false, /*notify=*/false); }
    state_ = State::Destroyed;
    events_ = {};
  }
  std::string ToString() const override { return name_ + "(" + unit_id_ + ")"; }

  // The clock: a load in progress finishes.
  void Tick(double seconds) {
    if (state_ != State::Loading) { return; }
    // With load_seconds 1.0 and frames of 0.4 s the rest goes 0.6, 0.2, -0.2: the load finishes on
    // the third frame.
    load_left_ -= seconds;
    if (load_left_ > 0.0) { return; }
    const AdEvents events = events_;  // a handler may destroy this object
    if (owner_->Filled()) {
      // State and record are settled before the handler runs, so onLoaded may call Show at once.
      state_ = State::Loaded;
      Record("AdEvent", Outcome("loaded"));
      if (events.onLoaded) { events.onLoaded(); }
    } else {
      state_ = State::Idle;
      Record("AdEvent", Outcome("failed"), {{"message", "No fill"}});
      if (events.onFailedToLoad) { events.onFailedToLoad("No fill"); }
    }
  }

  std::string Outcome(const char* what) const {
    return std::string(reward_ ? "reward_video_" : "inter_video_") + what;
  }
  void Record(const char* call, const std::string& event, EventParams extra = {}) const {
    if (owner_ == nullptr) { return; }
    EventParams params{{"unit_id", unit_id_}};
    params.insert(params.end(), extra.begin(), extra.end());
    owner_->recorder_.Record("ads", call, event, std::move(params));
  }

  // Not owned; null once the simulator is destroyed, which turns Load, Show and Record into
  // no-ops.
  AdsSimulator* owner_;
  bool reward_;
  std::string unit_id_;
  std::string name_;
  State state_ = State::Idle;
  double load_left_ = 0.0;
  AdEvents events_;
};

// [SECTION] playback

struct AdsSimulator::Playback {
  Video* video = nullptr;
  double elapsed = 0.0;
  bool close_pressed = false;
  std::unique_ptr<AdPanel> panel;
};

AdsSimulator::AdsSimulator(AdsSimulatorOptions options, EventRecorder recorder)
    : options_(options), recorder_(std::move(recorder)), random_(options.seed) {
  options_.fill_rate = std::clamp(options_.fill_rate, 0.0, 1.0);
  options_.load_seconds = std::max(0.0, options_.load_seconds);
  // Must come before the close button's clamp, which uses it as the upper bound: std::clamp needs
  // a high bound not below the low one, here 0. A button at 10 s on a 6 s video moves to 6 s.
  options_.video_seconds = std::max(0.0, options_.video_seconds);
  options_.close_button_seconds = std::clamp(options_.close_button_seconds, 0.0, options_.video_seconds);
}

AdsSimulator::~AdsSimulator() {
  playback_.reset();
  // reward_ is destroyed after this body, when videos_ and playback_ are already gone. With owner_
  // null its destructor no longer calls Forget, which would use them.
  for (Video* v : videos_) {
    v->owner_ = nullptr;  // interstitials held elsewhere outlive us harmlessly
  }
  videos_.clear();
}

void AdsSimulator::Initialize(const std::string& app_id) {
  recorder_.Record("ads", "Initialize", "", {{"app_id", app_id}});
}

// Made on the first request, then the same object each time; the simulator keeps ownership, so
// callers must not delete it.
IRewardVideo* AdsSimulator::RewardVideo() {
  if (!reward_) { reward_ = std::make_unique<Video>(this, true, "", "RewardVideo"); }
  return reward_.get();
}

std::unique_ptr<IInterstitial> AdsSimulator::CreateInterstitial(const std::string& unit_id) {
  auto video =
      std::make_unique<Video>(this, false, unit_id, "InterstitialAd#" + std::to_string(next_inter_++));
  video->Record("CreateInterstitial", "");
  return video;
}

// At the two ends nothing is drawn, so the seeded sequence advances only for rates in between.
// With 0.25, a draw of 0.2 fills and 0.25 does not.
bool AdsSimulator::Filled() {
  if (options_.fill_rate >= 1.0) { return true; }
  if (options_.fill_rate <= 0.0) { return false; }
  return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < options_.fill_rate;
}

// Runs from the video's destructor: a playback of it ends with no record and no handler call.
void AdsSimulator::Forget(Video* video) {
  videos_.erase(std::remove(videos_.begin(), videos_.end(), video), videos_.end());
  if (playback_ && playback_->video == video) { playback_.reset(); }
}

void AdsSimulator::Play(Video* video) {
  if (playback_) {
    EndPlayback(false, true);  // one video at a time
  }
  playback_ = std::make_unique<Playback>();
  playback_->video = video;
  if (options_.show_panel) {
    // The click only marks the press: the panel must not be torn down inside its own click.
    playback_->panel = std::make_unique<AdPanel>([this] { PressClose(); });
    playback_->panel->Update(options_.video_seconds, options_.close_button_seconds <= 0.0);
  }
}

bool AdsSimulator::Playing() const { return playback_ != nullptr; }

AdPanel* AdsSimulator::Panel() const { return playback_ ? playback_->panel.get() : nullptr; }

// With close_button_seconds 3.0, a press at 2.9 s returns false. An accepted press ends the
// playback in the next Tick, not here.
bool AdsSimulator::PressClose() {
  if (!playback_ || playback_->elapsed < options_.close_button_seconds) { return false; }
  playback_->close_pressed = true;
  return true;
}

void AdsSimulator::EndPlayback(bool watched, bool notify) {
  if (!playback_) { return; }
  // Moved out before the handlers run, so Playing() is already false there and a handler can show
  // another ad without this code clearing it afterwards.
  std::unique_ptr<Playback> ended = std::move(playback_);
  ended->panel.reset();
  Video* video = ended->video;
  // Set before the handlers, so onClosed can call Load at once; Load refuses a Showing video.
  video->state_ = Video::State::Idle;
  const AdEvents events = video->events_;  // a handler may destroy the object
  const bool reward = video->reward_ && watched;
  // Records are written before the handlers run, in the order the handlers are called.
  const auto rewarded = [&] {
    video->Record("AdEvent", video->Outcome("rewarded"));
    if (notify && events.onRewarded) { events.onRewarded(); }
  };
  if (reward && options_.reward_before_close) { rewarded(); }
  video->Record("AdEvent", video->Outcome("closed"), {{"watched", watched ? "true" : "false"}});
  if (notify && events.onClosed) { events.onClosed(); }
  if (reward && !options_.reward_before_close) { rewarded(); }
}

void AdsSimulator::Tick(double seconds) {
  // Handlers may make or destroy ad objects: walk a copy and skip the ones gone meanwhile.
  const std::vector<Video*> videos = videos_;
  for (Video* v : videos) {
    if (std::find(videos_.begin(), videos_.end(), v) != videos_.end()) { v->Tick(seconds); }
  }
  if (!playback_) { return; }
  playback_->elapsed += seconds;
  // Tested before the end of the video: a press at 5.9 s of 6 counts as closed early, with no
  // reward, even if this frame passes 6.
  if (playback_->close_pressed) {
    EndPlayback(false, true);
  } else if (playback_->elapsed >= options_.video_seconds) {
    EndPlayback(true, true);
  } else if (playback_->panel) {
    playback_->panel->Update(options_.video_seconds - playback_->elapsed,
                             playback_->elapsed >= options_.close_button_seconds);
  }
}

}  // namespace game
