// The legacy clip player component: a set of named clips played one at a time by name, and a
// default clip that starts by itself on enable when playAutomatically is set. Advances in the
// engine's post-update hook on scaled game time; a non-looping clip holds its last pose.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/clip_playback.h"
#include "engine/anim/post_update_link.h"
#include "engine/core/component.h"

namespace eng {

class Animation : public Component {
 public:
  // Adds a clip under its own name, replacing one of the same name (stopping it if it plays).
  void AddClip(AnimationClipPtr clip);
  void RemoveClip(std::string_view name);
  // The default clip; it is added as well. Null clears the default.
  void SetClip(AnimationClipPtr clip);
  const AnimationClip* clip() const { return default_clip_.get(); }
  const std::vector<AnimationClipPtr>& clips() const { return clips_; }
  const AnimationClip* GetClip(std::string_view name) const;
  // Length in seconds of the named clip; 0 when there is none.
  float Length(std::string_view name) const;

  bool playAutomatically() const { return play_automatically_; }
  void SetPlayAutomatically(bool play) { play_automatically_ = play; }
  float speed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed; }

  // Starts the default clip from its beginning; false (and nothing changes) without one.
  bool Play();
  // Starts the named clip from its beginning; false (and nothing changes) for an unknown name.
  bool Play(std::string_view name);
  // Stops where it stands; the pose stays.
  void Stop();

  bool isPlaying() const { return playback_.playing(); }
  bool IsPlaying(std::string_view name) const;
  // The clip last started (playing or held at its end); null before any Play.
  const AnimationClip* currentClip() const { return playback_.clip(); }
  double time() const { return playback_.time(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Begin(const AnimationClipPtr& clip);
  void Tick();
  std::string Label() const;

  std::vector<AnimationClipPtr> clips_;
  AnimationClipPtr default_clip_;
  ClipPlayback playback_;
  PostUpdateLink link_;
  bool play_automatically_ = true;
  float speed_ = 1.0F;
};

}  // namespace eng
