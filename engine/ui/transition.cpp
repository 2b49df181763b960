// Transition playback: one tween runs the play head over the timeline and each tick the
// state at the head is evaluated, so a stop, a seek or a reverse play always lands on the
// exact keyframe values. Per (target, action) track, the last item that has begun decides the
// value; before a track's first item a forward play leaves the object alone, a reverse play
// shows that item's start.
#include "engine/ui/transition.h"

#include <algorithm>
#include <utility>

#include "engine/tween/tween_manager.h"
#include "engine/ui/ui_component.h"

namespace eng::ui {

Transition::Transition(UIComponent* owner, std::string name, std::vector<TransitionItem> items)
    : owner_raw_(owner), name_(std::move(name)), items_(std::move(items)) {
  if (owner != nullptr) { owner_ = std::dynamic_pointer_cast<UIComponent>(owner->weak_from_this().lock()); }
  std::stable_sort(items_.begin(), items_.end(),
                   [](const TransitionItem& a, const TransitionItem& b) { return a.time < b.time; });
  for (auto& item : items_) {
    item.time = std::max(0.0F, item.time);
    item.duration = std::max(0.0F, item.duration);
    total_ = std::max(total_, item.time + (item.tween ? item.duration : 0.0F));
  }
  // Tracks (one target and action each) in order of first appearance, found once here so a
  // frame's evaluation compares no names.
  track_of_.reserve(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    size_t track = 0;
    while (track < track_first_.size() && !(items_[track_first_[track]].target == items_[i].target &&
                                            items_[track_first_[track]].action == items_[i].action)) {
      ++track;
    }
    if (track == track_first_.size()) { track_first_.push_back(i); }
    track_of_.push_back(track);
  }
  current_.reserve(track_first_.size());
}

Transition::~Transition() {
  if (tween_) { tween_->Kill(false); }
}

void Transition::Play(int times, float delay, std::function<void()> on_complete) {
  Start(times, delay, std::move(on_complete), false);
}

void Transition::PlayReverse(int times, float delay, std::function<void()> on_complete) {
  Start(times, delay, std::move(on_complete), true);
}

void Transition::Start(int times, float delay, std::function<void()> on_complete, bool reverse) {
  if (playing_) { Stop(false, false); }
  playing_ = true;
  reverse_ = reverse;
  on_complete_ = std::move(on_complete);
  const std::weak_ptr<Transition> weak = weak_from_this();
  // A transition not held by a shared pointer never ends its play by itself (nothing can tell
  // whether it still lives when its tween completes).
  shared_at_start_ = !weak.expired();
  const float from = reverse ? total_ : 0.0F;
  const float to = reverse ? 0.0F : total_;
  // An ended tween of an earlier play is reused once nothing else holds it (the manager lets
  // go of an ended tween on its next tick, so a play restarted while it runs finds the one
  // before); its setter reads the direction of the current play.
  tween::TweenPtr t;
  for (tween::TweenPtr* spare : {&spares_[0], &spares_[1]}) {
    if (*spare && spare->use_count() == 1 && (*spare)->Restart(from, to, total_)) {
      t = std::move(*spare);
      break;
    }
  }
  if (!t) {
    t = std::make_shared<tween::Tween>(from, to, total_, [this](float head) { Evaluate(head, reverse_); });
  }
  t->SetLoops(times < 0 ? -1 : times).SetDelay(delay).SetTarget(this);
  if (shared_at_start_) { t->SetLifetime(weak); }
  // Only `this`: the transition kills its tween when it goes, so the callback never outlives it.
  t->OnComplete([this] {
    if (!shared_at_start_) { return; }
    playing_ = false;
    KeepSpare(std::move(tween_));
    auto done = std::move(on_complete_);
    on_complete_ = nullptr;
    if (done) { done(); }
  });
  tween_ = t;
  tween::TweenManager::Current().Add(t);
  if (t->delay() <= 0.0F) {
    Evaluate(from, reverse);  // keyframes at the start show at once
  }
}

void Transition::KeepSpare(tween::TweenPtr ended) {
  // The newer spare stays first; an empty slot is filled before the older spare is dropped.
  if (!spares_[1]) { spares_[1] = std::move(spares_[0]); }
  spares_[0] = std::move(ended);
}

void Transition::Stop(bool set_to_complete, bool process_callback) {
  if (!playing_) { return; }
  playing_ = false;
  auto done = std::move(on_complete_);
  on_complete_ = nullptr;
  if (tween_) {
    tween_->Kill(false);
    KeepSpare(std::move(tween_));
  }
  if (set_to_complete) { Evaluate(reverse_ ? 0.0F : total_, reverse_); }
  if (process_callback && done) { done(); }
}

void Transition::Seek(float time, bool reverse) { Evaluate(std::clamp(time, 0.0F, total_), reverse); }

void Transition::Evaluate(float position, bool reverse) {
  if (owner_.expired() && owner_raw_ != nullptr) { return; }
  // The latest begun item of each track; items are sorted by time. An evaluation reached from
  // inside another (a setter's listener seeking) works on a list of its own.
  std::vector<const TransitionItem*> nested;
  std::vector<const TransitionItem*>& current = evaluating_ ? nested : current_;
  const bool outer = !evaluating_;
  evaluating_ = true;
  current.assign(track_first_.size(), nullptr);
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].time <= position) { current[track_of_[i]] = &items_[i]; }
  }
  for (size_t track = 0; track < track_first_.size(); ++track) {
    const TransitionItem* item = current[track];
    const TransitionItem& first = items_[track_first_[track]];
    if (item == nullptr) {
      if (reverse) { ApplyValue(first, first.start); }
      continue;
    }
    if (!item->tween) {
      ApplyValue(*item, item->start);
      continue;
    }
    const float t =
        item->duration > 0.0F ? std::clamp((position - item->time) / item->duration, 0.0F, 1.0F) : 1.0F;
    const float k = tween::Evaluate(item->ease, t);
    TransitionValue v;
    v.a = item->start.a + (item->end.a - item->start.a) * k;
    v.b = item->start.b + (item->end.b - item->start.b) * k;
    v.flag = t >= 1.0F ? item->end.flag : item->start.flag;
    v.color = {item->start.color.r + (item->end.color.r - item->start.color.r) * k,
               item->start.color.g + (item->end.color.g - item->start.color.g) * k,
               item->start.color.b + (item->end.color.b - item->start.color.b) * k,
               item->start.color.a + (item->end.color.a - item->start.color.a) * k};
    ApplyValue(*item, v);
  }
  if (outer) { evaluating_ = false; }
}

void Transition::ApplyValue(const TransitionItem& item, const TransitionValue& value) {
  UIObject* target = owner_raw_;
  if (!item.target.empty()) { target = owner_raw_ != nullptr ? owner_raw_->GetChild(item.target) : nullptr; }
  if (target == nullptr) { return; }
  switch (item.action) {
    case TransitionAction::Alpha:
      target->SetAlpha(value.a);
      break;
    case TransitionAction::Scale:
      target->SetScale(value.a, value.b);
      break;
    case TransitionAction::XY:
      target->SetXY(value.a, value.b);
      break;
    case TransitionAction::Visible:
      target->SetVisible(value.flag);
      break;
    case TransitionAction::Color:
      target->SetColor(value.color);
      break;
  }
}

}  // namespace eng::ui
