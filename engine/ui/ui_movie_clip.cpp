// Movie clip timing. Frame f is shown for interval + its addDelay; leaving the range's last
// frame either wraps to the range's first frame or, when the repeats are used up, rests on the
// end frame and raises onPlayEnd once.
#include "engine/ui/ui_movie_clip.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/ui_root.h"

namespace eng::ui {

namespace {

// Every live clip, in the order they were made. A clip that ends during a walk leaves a hole
// that the walk's end closes, so the walk's indices stay put.
struct ClipList {
  std::vector<UIMovieClip*> clips;
  int walking = 0;
  bool holes = false;
};
ClipList& Clips() {
  static ClipList list;
  return list;
}

}  // namespace

UIMovieClip::UIMovieClip() { Clips().clips.push_back(this); }

UIMovieClip::~UIMovieClip() {
  ClipList& list = Clips();
  const auto it = std::find(list.clips.begin(), list.clips.end(), this);
  if (it == list.clips.end()) { return; }
  if (list.walking > 0) {
    *it = nullptr;
    list.holes = true;
  } else {
    list.clips.erase(it);
  }
}

void UIMovieClip::AdvanceOnStage(const UIRoot& root, float dt) {
  ClipList& list = Clips();
  struct Walk {
    ClipList& list;
    explicit Walk(ClipList& l) : list(l) { ++list.walking; }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk() {
      if (--list.walking > 0 || !list.holes) { return; }
      std::erase(list.clips, nullptr);
      list.holes = false;
    }
  };
  const Walk walk(list);
  const size_t count = list.clips.size();
  for (size_t i = 0; i < count; ++i) {
    UIMovieClip* clip = list.clips[i];
    if (clip == nullptr) { continue; }
    const UIObject* top = clip;
    while (top->parent() != nullptr) { top = top->parent(); }
    if (top == &root) { clip->Advance(dt); }
  }
}

void UIMovieClip::SetFrames(std::vector<MovieFrame> frames, float interval) {
  frames_ = std::move(frames);
  interval_ = std::isfinite(interval) && interval > 0.0F ? interval : 0.1F;
  SetPlaySettings(start_, end_, times_, end_at_);
}

int UIMovieClip::ResolvedEnd() const { return end_ < 0 || end_ > Last() ? Last() : end_; }
int UIMovieClip::ResolvedEndAt() const { return end_at_ < 0 || end_at_ > Last() ? ResolvedEnd() : end_at_; }

void UIMovieClip::SetFrame(int frame) {
  frame_ = std::clamp(frame, 0, Last());
  elapsed_ = 0.0F;
}

void UIMovieClip::Rewind() {
  frame_ = std::clamp(start_, 0, Last());
  elapsed_ = 0.0F;
  loops_left_ = times_;
  ended_ = false;
}

void UIMovieClip::SetPlaySettings(int start, int end, int times, int end_at) {
  start_ = std::max(0, start);
  end_ = end;
  times_ = std::max(0, times);
  end_at_ = end_at;
  Rewind();
}

void UIMovieClip::Advance(float dt) {
  if (!playing_ || ended_ || frames_.empty() || !(dt > 0.0F)) { return; }
  elapsed_ += dt;
  // A long stall moves at most one full pass of the frames per call.
  for (int guard = 0; guard <= frameCount(); ++guard) {
    const float shown_for = interval_ + std::max(0.0F, frames_[static_cast<size_t>(frame_)].addDelay);
    if (elapsed_ < shown_for) { return; }
    elapsed_ -= shown_for;
    if (frame_ == ResolvedEnd()) {
      if (times_ > 0 && --loops_left_ <= 0) {
        frame_ = ResolvedEndAt();
        ended_ = true;
        playing_ = false;
        elapsed_ = 0.0F;
        onPlayEnd.Emit(*this);
        return;
      }
      frame_ = std::clamp(start_, 0, Last());
    } else {
      frame_ = frame_ + 1 > Last() ? 0 : frame_ + 1;
    }
  }
  elapsed_ = 0.0F;
}

}  // namespace eng::ui
