// A movie clip: frames of an atlas shown one after another at a fixed interval (plus each
// frame's extra delay). It plays while on stage; SetPlaySettings chooses a frame range, a
// repeat count and the frame to rest on, and onPlayEnd is raised when that play ends.
#pragma once

#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/texture.h"
#include "engine/ui/ui_object.h"

namespace eng::ui {

struct MovieFrame {
  Sprite sprite;
  float addDelay = 0.0F;  // seconds added to the interval for this frame
};

class UIMovieClip : public UIObject {
 public:
  UIMovieClip();
  ~UIMovieClip() override;

  void SetFrames(std::vector<MovieFrame> frames, float interval);
  const std::vector<MovieFrame>& frames() const { return frames_; }
  int frameCount() const { return static_cast<int>(frames_.size()); }
  float interval() const { return interval_; }

  bool playing() const { return playing_; }
  void SetPlaying(bool playing) { playing_ = playing; }
  int frame() const { return frame_; }
  // Clamped to the frames; the clock restarts from the new frame.
  void SetFrame(int frame);
  // Back to the first frame of the play range, clock and repeat count reset.
  void Rewind();
  // Plays frames start..end (end -1: the last), `times` times (0: forever), then rests on
  // end_at (-1: end) and raises onPlayEnd. Resets the play to start.
  void SetPlaySettings(int start = 0, int end = -1, int times = 0, int end_at = -1);

  Color color() const override { return color_; }
  void SetColor(const Color& color) override { color_ = color; }

  // Raised once when a limited play ends; the clip then stops playing.
  Signal<UIMovieClip&> onPlayEnd;

  // Moves the clip on by dt seconds (the root does this each frame for clips on stage).
  void Advance(float dt);
  // Advances every clip shown under root, in the order the clips were made. Every clip is
  // listed from its making to its end (main thread), so the root's frame visits the clips
  // alone, not its whole tree; a clip made during the call moves from the next one.
  static void AdvanceOnStage(const UIRoot& root, float dt);

 private:
  int Last() const { return frames_.empty() ? 0 : static_cast<int>(frames_.size()) - 1; }
  int ResolvedEnd() const;
  int ResolvedEndAt() const;

  std::vector<MovieFrame> frames_;
  float interval_ = 0.1F;
  bool playing_ = true;
  int frame_ = 0;
  float elapsed_ = 0.0F;
  int start_ = 0;
  int end_ = -1;
  int times_ = 0;
  int end_at_ = -1;
  int loops_left_ = 0;
  bool ended_ = false;
  Color color_ = Color::White();
};

}  // namespace eng::ui
