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
  if (owner != nullptr) {
    owner_ = std::dynamic_pointer_cast<UIComponent>(owner->weak_from_this().lock());
  }
  std::stable_sort(items_.begin(), items_.end(),
                   [](const TransitionItem& a, const TransitionItem& b) { return a.time < b.time; });
  for (auto& item : items_) {
    item.time = std::max(0.0F, item.time);
    item.duration = std::max(0.0F, item.duration);
    total_ = std::max(total_, item.time + (item.tween ? item.duration : 0.0F));
  }
}

Transition::~Transition() {
  if (tween_) tween_->Kill(false);
}

void Transition::Play(int times, float delay, std::function<void()> on_complete) {
  Start(times, delay, std::move(on_complete), false);
}

void Transition::PlayReverse(int times, float delay, std::function<void()> on_complete) {
  Start(times, delay, std::move(on_complete), true);
}

void Transition::Start(int times, float delay, std::function<void()> on_complete, bool reverse) {
  if (playing_) Stop(false, false);
  playing_ = true;
  reverse_ = reverse;
  on_complete_ = std::move(on_complete);
  const std::weak_ptr<Transition> weak = weak_from_this();
  const float from = reverse ? total_ : 0.0F;
  const float to = reverse ? 0.0F : total_;
  auto t = std::make_shared<tween::Tween>(from, to, total_, [this, reverse](float head) { Evaluate(head, reverse); });
  t->SetLoops(times < 0 ? -1 : times).SetDelay(delay).SetTarget(this);
  if (!weak.expired()) t->SetLifetime(weak);
  t->OnComplete([this, weak] {
    if (weak.expired()) return;
    playing_ = false;
    tween_.reset();
    auto done = std::move(on_complete_);
    on_complete_ = nullptr;
    if (done) done();
  });
  tween_ = t;
  tween::TweenManager::Current().Add(t);
  if (t->delay() <= 0.0F) Evaluate(from, reverse);  // keyframes at the start show at once
}

void Transition::Stop(bool set_to_complete, bool process_callback) {
  if (!playing_) return;
  playing_ = false;
  auto done = std::move(on_complete_);
  on_complete_ = nullptr;
  if (tween_) {
    tween_->Kill(false);
    tween_.reset();
  }
  if (set_to_complete) Evaluate(reverse_ ? 0.0F : total_, reverse_);
  if (process_callback && done) done();
}

void Transition::Seek(float time, bool reverse) { Evaluate(std::clamp(time, 0.0F, total_), reverse); }

void Transition::Evaluate(float position, bool reverse) {
  if (owner_.expired() && owner_raw_ != nullptr) return;
  // Tracks in order of first appearance; items are sorted by time.
  struct Track {
    std::string target;
    TransitionAction action;
    const TransitionItem* current = nullptr;
    const TransitionItem* first = nullptr;
  };
  std::vector<Track> tracks;
  for (const auto& item : items_) {
    auto it = std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) {
      return t.target == item.target && t.action == item.action;
    });
    if (it == tracks.end()) {
      tracks.push_back({item.target, item.action, nullptr, &item});
      it = tracks.end() - 1;
    }
    if (item.time <= position) it->current = &item;
  }
  for (const auto& track : tracks) {
    const TransitionItem* item = track.current;
    if (item == nullptr) {
      if (reverse) ApplyValue(*track.first, track.first->start);
      continue;
    }
    if (!item->tween) {
      ApplyValue(*item, item->start);
      continue;
    }
    const float t = item->duration > 0.0F ? std::clamp((position - item->time) / item->duration, 0.0F, 1.0F) : 1.0F;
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
}

void Transition::ApplyValue(const TransitionItem& item, const TransitionValue& value) {
  UIObject* target = owner_raw_;
  if (!item.target.empty()) target = owner_raw_ != nullptr ? owner_raw_->GetChild(item.target) : nullptr;
  if (target == nullptr) return;
  switch (item.action) {
    case TransitionAction::Alpha: target->SetAlpha(value.a); break;
    case TransitionAction::Scale: target->SetScale(value.a, value.b); break;
    case TransitionAction::XY: target->SetXY(value.a, value.b); break;
    case TransitionAction::Visible: target->SetVisible(value.flag); break;
    case TransitionAction::Color: target->SetColor(value.color); break;
  }
}

}  // namespace eng::ui
