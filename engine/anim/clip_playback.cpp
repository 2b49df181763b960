// Playhead of one clip: start, advance with wrap or hold, and the pose write.
#include "engine/anim/clip_playback.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"

namespace eng {

namespace {
// A playhead this close to the end counts as there, so float frame times that add up to the
// length a hair short still end the clip on the frame they should.
constexpr double kEndEpsilon = 1e-5;
}  // namespace

void ClipPlayback::Start(Transform& root, AnimationClipPtr clip, float rate, const char* owner_kind) {
  ++starts_;
  clip_ = std::move(clip);
  rate_ = rate;
  targets_.clear();
  if (clip_ == nullptr) {
    playing_ = false;
    return;
  }
  for (const auto& track : clip_->tracks) {
    Transform* t = track.path.empty() ? &root : root.Find(track.path);
    if (t == nullptr) {
      if (warned_.insert(clip_->name + "/" + track.path).second) {
        const std::string& object = root.gameObject()->name();
        log::Warning(std::string(owner_kind) + " on \"" + object + "\": clip '" + clip_->name +
                     "' animates '" + track.path + "', which is not a child of \"" + object + "\"");
      }
      targets_.emplace_back();
    } else {
      targets_.emplace_back(t->gameObject());
    }
  }
  time_ = rate < 0.0F ? clip_->length : 0.0;
  playing_ = true;
  Apply();
}

void ClipPlayback::Clear() {
  ++starts_;
  clip_.reset();
  targets_.clear();
  playing_ = false;
  time_ = 0.0;
}

void ClipPlayback::Advance(float dt) {
  if (!playing_ || clip_ == nullptr) { return; }
  const double length = clip_->length;
  time_ += static_cast<double>(dt) * rate_;
  if (clip_->loop) {
    if (length <= 0.0) {
      time_ = 0.0;
    } else if (time_ >= length - kEndEpsilon || time_ < 0.0) {
      time_ = std::fmod(time_, length);
      if (time_ < 0.0) { time_ += length; }
      if (time_ >= length - kEndEpsilon) { time_ = 0.0; }
    }
  } else if (rate_ >= 0.0F && time_ >= length - kEndEpsilon) {
    time_ = length;
    playing_ = false;
  } else if (rate_ < 0.0F && time_ <= kEndEpsilon) {
    time_ = 0.0;
    playing_ = false;
  }
  Apply();
}

float ClipPlayback::normalizedTime() const {
  if (clip_ == nullptr || clip_->length <= 0.0F) { return 0.0F; }
  return static_cast<float>(time_ / clip_->length);
}

void ClipPlayback::Apply() {
  // An active-track write runs OnEnable/OnDisable hooks, which may restart or clear this
  // playback; the pass ends there, the new clip has applied its own pose.
  const uint64_t starts = starts_;
  const AnimationClipPtr clip = clip_;
  const float t = static_cast<float>(time_);
  for (size_t i = 0; i < clip->tracks.size() && starts == starts_; ++i) {
    if (GameObject* obj = targets_[i].Get(); obj != nullptr && !obj->IsDestroyed()) {
      clip->tracks[i].Apply(obj->transform(), t);
    }
  }
}

}  // namespace eng
