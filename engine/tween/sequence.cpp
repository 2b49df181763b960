// Sequences ride on a driver tween: an endless zero-length tween whose elapsed time is the
// sequence's clock (delay, time scale and manager kills then work as for any tween). Each
// tick moves every begun item to its own time on that clock, in timeline order, so an item
// that starts when another ends reads the other's end value.
#include "engine/tween/sequence.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/tween/tween_manager.h"

namespace eng::tween {

namespace {
constexpr double kEdge = 1e-5;  // the core's boundary tolerance: a 1 s item ends on frame 60

double Seconds(float s) { return std::isfinite(s) && s > 0.0F ? s : 0.0; }
}  // namespace

SequencePtr NewSequence() { return Sequence::Create(TweenManager::Current()); }

SequencePtr Sequence::Create(TweenManager& manager) {
  auto seq = std::make_shared<Sequence>(Passkey{});
  auto driver = std::make_shared<Tween>(0.0F, 0.0F, 0.0F, nullptr);
  driver->SetLoops(-1);
  driver->OnUpdate([seq] { seq->Step(); });
  driver->OnComplete([seq] { seq->FinishRest(); });
  // A sequence stopped without completing lets go of its callbacks, which may hold whoever
  // holds the sequence (a flight owning its own sequence would otherwise never be freed).
  driver->OnKill([seq] { seq->ReleaseCallbacks(); });
  seq->driver_ = driver;
  manager.Add(driver);
  return seq;
}

bool Sequence::IsActive() const {
  const TweenPtr d = driver_.lock();
  return d && d->IsActive();
}

bool Sequence::Open() const { return IsActive(); }

void Sequence::AddItem(std::shared_ptr<Item> item) {
  if (walking_ > 0) {
    pending_.push_back(std::move(item));  // the walk's callbacks add; the next tick sees it
    return;
  }
  const double start = item->start;
  auto pos = std::upper_bound(items_.begin(), items_.end(), start,
                              [](double s, const std::shared_ptr<Item>& i) { return s < i->start; });
  items_.insert(pos, std::move(item));
}

void Sequence::EndWalk() {
  if (--walking_ > 0 || pending_.empty()) {
    return;  // an outer walk takes them in
  }
  for (auto& item : pending_) { AddItem(std::move(item)); }
  pending_.clear();
}

void Sequence::Fire(Item& item) {
  if (item.fired) { return; }
  item.fired = true;
  // Moved out: the call may kill the sequence, which drops the item's callbacks.
  const std::function<void()> call = std::move(item.call);
  item.call = nullptr;
  if (call) { call(); }
}

double Sequence::LengthOf(const Tween& tween) {
  const int loops = tween.loops() < 0 ? 1 : tween.loops();  // an endless item counts one loop
  return static_cast<double>(tween.delay()) + static_cast<double>(tween.duration()) * loops;
}

Sequence& Sequence::Place(double start, TweenPtr tween, double length, bool appended) {
  if (!tween || !tween->IsActive() || tween->nested() || !Open()) { return *this; }
  tween->MarkNested();
  auto item = std::make_shared<Item>();
  item->start = start;
  item->tween = std::move(tween);
  AddItem(std::move(item));
  end_ = std::max(end_, start + length);
  if (appended) { last_append_start_ = start; }
  return *this;
}

Sequence& Sequence::PlaceSequence(double start, const SequencePtr& sequence, bool appended) {
  if (!sequence || sequence.get() == this) { return *this; }
  TweenPtr d = sequence->driver();
  // The length is read before d is moved into the call (argument order is unspecified).
  const double length = Seconds(d ? d->delay() : 0.0F) + sequence->end_;
  return Place(start, std::move(d), length, appended);
}

Sequence& Sequence::Append(TweenPtr tween) {
  if (!tween) { return *this; }
  const double length = LengthOf(*tween);
  return Place(end_, std::move(tween), length, true);
}
Sequence& Sequence::Append(const SequencePtr& sequence) { return PlaceSequence(end_, sequence, true); }

Sequence& Sequence::Join(TweenPtr tween) {
  if (!tween) { return *this; }
  const double length = LengthOf(*tween);
  return Place(last_append_start_, std::move(tween), length, false);
}
Sequence& Sequence::Join(const SequencePtr& sequence) {
  return PlaceSequence(last_append_start_, sequence, false);
}

Sequence& Sequence::Insert(float at, TweenPtr tween) {
  if (!tween) { return *this; }
  const double length = LengthOf(*tween);
  return Place(Seconds(at), std::move(tween), length, false);
}
Sequence& Sequence::Insert(float at, const SequencePtr& sequence) {
  return PlaceSequence(Seconds(at), sequence, false);
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (Open()) { end_ += Seconds(seconds); }
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  return InsertCallback(static_cast<float>(end_), std::move(fn));
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
  if (!fn || !Open()) { return *this; }
  auto item = std::make_shared<Item>();
  item->start = at == static_cast<float>(end_) ? end_ : Seconds(at);  // keep end_ exact
  item->call = std::move(fn);
  item->is_call = true;
  const double start = item->start;
  AddItem(std::move(item));
  end_ = std::max(end_, start);
  return *this;
}

Sequence& Sequence::OnComplete(std::function<void()> fn) {
  on_complete_ = std::move(fn);
  return *this;
}

Sequence& Sequence::SetDelay(float seconds) {
  if (TweenPtr d = driver_.lock()) { d->SetDelay(seconds); }
  return *this;
}

Sequence& Sequence::SetIgnoreTimeScale(bool ignore) {
  if (TweenPtr d = driver_.lock()) { d->SetIgnoreTimeScale(ignore); }
  return *this;
}

Sequence& Sequence::SetTarget(const void* target) {
  if (TweenPtr d = driver_.lock()) { d->SetTarget(target); }
  return *this;
}

Sequence& Sequence::SetAliveCheck(std::function<bool()> alive) {
  if (TweenPtr d = driver_.lock()) { d->SetAliveCheck(std::move(alive)); }
  return *this;
}

void Sequence::Kill(bool complete) {
  if (TweenPtr d = driver_.lock()) {
    d->Kill(complete);  // completing runs FinishRest
  }
}

void Sequence::Step() {
  const TweenPtr d = driver_.lock();
  if (!d) { return; }
  const double now = std::max(0.0, d->elapsed() - static_cast<double>(d->delay()));
  position_ = now;
  // Items added by callbacks during the walk wait in pending_ (the list itself never changes
  // under the walk) and join it from the next tick; holding each item keeps it alive through
  // its own callback.
  const Walk walk(*this);
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!d->IsActive()) {
      break;  // a callback or setter killed the sequence
    }
    Item& item = *items_[i];
    if (item.start > now + kEdge) { break; }
    if (item.is_call) {
      Fire(item);
      continue;
    }
    if (item.tween->IsActive()) {
      double local = now - item.start;
      if (local < kEdge) {
        local = 0.0;  // its first frame writes exactly the start value
      }
      const double dt = std::max(0.0, local - item.tween->elapsed());
      item.tween->Advance(static_cast<float>(dt));
    }
  }
  if (d->IsActive() && now + kEdge >= end_) { d->Kill(true); }
}

void Sequence::FinishRest() {
  position_ = end_;
  {
    const Walk walk(*this);
    for (size_t i = 0; i < items_.size(); ++i) {
      Item& item = *items_[i];
      if (item.is_call) {
        Fire(item);
      } else if (item.tween->IsActive()) {
        item.tween->Kill(true);
      }
    }
  }
  completed_ = true;
  auto done = std::move(on_complete_);
  on_complete_ = nullptr;
  if (done) { done(); }
}

void Sequence::ReleaseCallbacks() {
  on_complete_ = nullptr;
  for (const auto& item : items_) { item->call = nullptr; }
}

}  // namespace eng::tween
