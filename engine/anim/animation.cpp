// Legacy clip player: the clip set, Play by name and the per-frame advance.
#include "engine/anim/animation.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"

namespace eng {

// Names act as keys: a clip whose name is already present takes over the old one's place in the
// list, so clips_ holds one clip per name. Null is ignored.
void Animation::AddClip(AnimationClipPtr clip) {
  if (clip == nullptr) { return; }
  for (auto& c : clips_) {
    if (c->name == clip->name) {
      // The comparison needs the old pointer, so it must come before c is overwritten. Playback of
      // the replaced clip is dropped, not carried over to the new one.
      if (playback_.clip() == c.get()) { playback_.Clear(); }
      // Keeps Play() on the replacement instead of the old clip, which default_clip_ would
      // otherwise keep alive.
      if (default_clip_ == c) { default_clip_ = clip; }
      c = std::move(clip);
      return;
    }
  }
  clips_.push_back(std::move(clip));
}

void Animation::RemoveClip(std::string_view name) {
  // Playback and the default are released before the list entry, so neither goes on using a
  // removed clip.
  if (playback_.clip() != nullptr && playback_.clip()->name == name) { playback_.Clear(); }
  if (default_clip_ != nullptr && default_clip_->name == name) { default_clip_.reset(); }
  std::erase_if(clips_, [&](const AnimationClipPtr& c) { return c->name == name; });
}

void Animation::SetClip(AnimationClipPtr clip) {
  // Copied before clip is moved into AddClip. A null clip just clears the default, as AddClip then
  // returns at once.
  default_clip_ = clip;
  AddClip(std::move(clip));
}

const AnimationClip* Animation::GetClip(std::string_view name) const {
  for (const auto& c : clips_) {
    if (c->name == name) { return c.get(); }
  }
  return nullptr;
}

float Animation::Length(std::string_view name) const {
  const AnimationClip* c = GetClip(name);
  // An unknown name gives 0, the same as a clip of zero length.
  return c != nullptr ? c->length : 0.0F;
}

bool Animation::Play() {
  // Needs both a default clip and an owning game object, since Begin poses that object's
  // transform.
  if (default_clip_ == nullptr || gameObject() == nullptr) { return false; }
  Begin(default_clip_);
  return true;
}

bool Animation::Play(std::string_view name) {
  if (gameObject() == nullptr) {
    return false;  // not attached yet: nothing to pose
  }
  for (const auto& c : clips_) {
    if (c->name == name) {
      Begin(c);
      return true;
    }
  }
  log::Warning(Label() + ": no clip '" + std::string(name) + "' to play");
  return false;
}

void Animation::Stop() { playback_.Stop(); }

bool Animation::IsPlaying(std::string_view name) const {
  return playback_.playing() && playback_.clip() != nullptr && playback_.clip()->name == name;
}

void Animation::OnEnable() {
  // Ticks arrive only while the component is enabled. Disabling disconnects the link without
  // stopping playback_, so its state is kept.
  link_.Connect([this] { Tick(); });
  if (play_automatically_) { Play(); }
}

void Animation::OnDisable() { link_.Disconnect(); }

void Animation::OnDestroy() { link_.Disconnect(); }

// The playback rate is fixed at 1 here because Tick applies speed_ itself, which lets a change of
// speed_ affect a clip already running.
void Animation::Begin(const AnimationClipPtr& clip) { playback_.Start(transform(), clip, 1.0F, "Animation"); }

void Animation::Tick() {
  // Scales the frame time: a delta of 0.02 s at speed_ 2 advances the clip by 0.04 s, and speed_ 0
  // holds it in place.
  if (link_.engine() != nullptr) { playback_.Advance(link_.engine()->time().deltaTime * speed_); }
}

std::string Animation::Label() const {
  return "Animation on \"" + (gameObject() != nullptr ? gameObject()->name() : std::string("?")) + "\"";
}

}  // namespace eng
