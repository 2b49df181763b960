// A transition: a keyframed animation of a component's children (or the component itself) —
// alpha, scale, position, visibility and colour — set at a time or tweened over a duration
// with an ease. Played forwards or backwards a number of times, on the engine's tween manager
// (scaled game time). Owned by its component; it holds the component weakly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_types.h"

namespace eng::ui {

class UIComponent;

enum class TransitionAction { Alpha, Scale, XY, Visible, Color };

struct TransitionValue {
  float a = 0.0F;    // alpha; scale x; x
  float b = 0.0F;    // scale y; y
  bool flag = true;  // visible
  Color color{};
};

struct TransitionItem {
  float time = 0.0F;   // seconds from the start of the transition
  std::string target;  // child name; "" is the owning component
  TransitionAction action = TransitionAction::Alpha;
  bool tween = false;  // false: `start` is set at `time`; true: start -> end over duration
  float duration = 0.0F;
  tween::Ease ease = tween::Ease::QuadOut;
  TransitionValue start;
  TransitionValue end;
};

class Transition : public std::enable_shared_from_this<Transition> {
 public:
  Transition(UIComponent* owner, std::string name, std::vector<TransitionItem> items);
  ~Transition();

  const std::string& name() const { return name_; }
  const std::vector<TransitionItem>& items() const { return items_; }
  float totalDuration() const { return total_; }
  bool playing() const { return playing_; }

  // Plays `times` times (negative: forever; 0 counts as 1) after `delay` seconds, then calls
  // on_complete. Playing again while playing restarts; the earlier completion is dropped.
  void Play(int times = 1, float delay = 0.0F, std::function<void()> on_complete = {});
  void Play(std::function<void()> on_complete) { Play(1, 0.0F, std::move(on_complete)); }
  // The same, from the end to the start (every value ends at its first keyframe's start).
  void PlayReverse(int times = 1, float delay = 0.0F, std::function<void()> on_complete = {});
  // Ends a running play. set_to_complete jumps to the end state (the start state when
  // playing backwards); process_callback runs the completion callback. Not playing: nothing.
  void Stop(bool set_to_complete = true, bool process_callback = false);

  // Applies the state at `time` seconds without playing (tools, tests).
  void Seek(float time, bool reverse = false);

 private:
  void Start(int times, float delay, std::function<void()> on_complete, bool reverse);
  void Evaluate(float position, bool reverse);
  void ApplyValue(const TransitionItem& item, const TransitionValue& value);
  void KeepSpare(tween::TweenPtr ended);

  std::weak_ptr<UIComponent> owner_;
  UIComponent* owner_raw_;
  std::string name_;
  std::vector<TransitionItem> items_;
  std::vector<size_t> track_of_;                // per item: its track (target and action)
  std::vector<size_t> track_first_;             // per track: its first item
  std::vector<const TransitionItem*> current_;  // per track during an evaluation
  bool evaluating_ = false;
  float total_ = 0.0F;
  bool playing_ = false;
  bool reverse_ = false;
  bool shared_at_start_ = false;  // held by a shared pointer when the play began
  tween::TweenPtr tween_;
  tween::TweenPtr spares_[2];  // ended tweens of earlier plays, reused by the next plays
  std::function<void()> on_complete_;
};

}  // namespace eng::ui
