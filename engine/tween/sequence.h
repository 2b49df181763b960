// A timeline of tweens, nested sequences and callbacks. Append places an item at the current
// end, Join beside the item appended last, Insert at a given time. The sequence runs on the
// manager like a tween (scaled game time unless told otherwise) and takes its items over:
// the manager no longer advances a tween once it is in a sequence.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/tween.h"

namespace eng::tween {

class Sequence;
class TweenManager;
using SequencePtr = std::shared_ptr<Sequence>;

// A new, empty sequence on the current engine's manager. It starts on the next tick, so it is
// built right after this returns; an empty sequence completes on its first tick.
SequencePtr NewSequence();

class Sequence {
  struct Passkey {};

 public:
  explicit Sequence(Passkey /*only Create makes one*/) {}
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  static SequencePtr Create(TweenManager& manager);

  // Items are ignored when null, already ended, or already in a sequence. A nested sequence's
  // length is read when it is added.
  Sequence& Append(TweenPtr tween);
  Sequence& Append(const SequencePtr& sequence);
  Sequence& Join(TweenPtr tween);
  Sequence& Join(const SequencePtr& sequence);
  Sequence& Insert(float at, TweenPtr tween);
  Sequence& Insert(float at, const SequencePtr& sequence);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float at, std::function<void()> fn);

  Sequence& OnComplete(std::function<void()> fn);
  Sequence& SetDelay(float seconds);
  Sequence& SetIgnoreTimeScale(bool ignore);
  // A key for TweenManager::Kill(target) and KillTweens.
  Sequence& SetTarget(const void* target);
  // Killed without completing on the first tick where alive() is false.
  Sequence& SetAliveCheck(std::function<bool()> alive);

  // With complete: every item not yet run jumps to its end and pending callbacks run, in
  // timeline order, then OnComplete. Without: everything just stops.
  void Kill(bool complete = false);

  bool IsActive() const;
  bool IsComplete() const { return completed_; }
  bool IsKilled() const { return !IsActive() && !completed_; }
  float Duration() const { return static_cast<float>(end_); }  // delay not included
  double position() const { return position_; }                // seconds into the timeline

  // The tween that carries the sequence's clock (held by the manager or a parent sequence);
  // null once it has ended and been dropped.
  TweenPtr driver() const { return driver_.lock(); }

 private:
  struct Item {
    double start = 0.0;
    TweenPtr tween;              // a tween, or a nested sequence's driver
    std::function<void()> call;  // or a callback
    bool is_call = false;
    bool fired = false;
  };
  void AddItem(std::shared_ptr<Item> item);  // in start order, or pending while a walk runs
  void EndWalk();                            // the outermost walk's end takes the pending items in
  // A walk of items_ under way for its scope (a throwing callback still ends it).
  struct Walk {
    explicit Walk(Sequence& s) : seq(s) { ++seq.walking_; }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk() { seq.EndWalk(); }
    Sequence& seq;
  };
  static void Fire(Item& item);  // a callback item's call, once
  Sequence& Place(double start, TweenPtr tween, double length, bool appended);
  Sequence& PlaceSequence(double start, const SequencePtr& sequence, bool appended);
  static double LengthOf(const Tween& tween);
  void Step();              // moves every item to the driver's time
  void FinishRest();        // the driver completed: run what is left, then OnComplete
  void ReleaseCallbacks();  // the driver was killed: drop OnComplete and the item callbacks
  bool Open() const;        // still accepts items

  std::weak_ptr<Tween> driver_;                 // weak: the driver's callbacks own the sequence, not back
  std::vector<std::shared_ptr<Item>> items_;    // sorted by start, insertion order among equals
  std::vector<std::shared_ptr<Item>> pending_;  // added while a walk runs
  int walking_ = 0;                             // walks of items_ under way (callbacks nest them)
  double end_ = 0.0;
  double last_append_start_ = 0.0;
  double position_ = 0.0;
  bool completed_ = false;
  std::function<void()> on_complete_;
};

}  // namespace eng::tween
