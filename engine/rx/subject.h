// Hot streams fed by hand: Subject passes each value to its current subscribers;
// ReplaySubject also keeps the last values (one by default) and its termination for late
// subscribers. Streams taken with AsObservable keep the subject's state alive. Main thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <stdexcept>
#include <utility>

#include "engine/rx/observable.h"

namespace eng::rx {

namespace detail {

template <class T>
struct SubjectState {
  ObserverList<T> observers;
  std::deque<T> buffer;
  size_t buffer_size = 0;
  bool done = false;
  Error error;

  void OnNext(const T& v) {
    if (done) { return; }
    if (buffer_size > 0) {
      buffer.push_back(v);
      while (buffer.size() > buffer_size) { buffer.pop_front(); }
    }
    observers.OnNext(v);
  }
  void Terminate(Error e) {
    if (done) { return; }
    done = true;
    error = e;
    observers.Terminate(e);
  }
  void Deliver(Observer<T>& o) const {
    if (error) {
      o.on_error(error);
    } else {
      o.on_completed();
    }
  }
};

template <class T>
Observable<T> SubjectStream(std::shared_ptr<SubjectState<T>> st, bool replay) {
  return Observable<T>([st, replay](Observer<T> o) -> Disposable {
    if (replay && st->buffer.size() == 1) {
      const T value = st->buffer.front();  // a property's one value, without a queue copy
      o.on_next(value);
    } else if (replay && !st->buffer.empty()) {
      const std::deque<T> values = st->buffer;  // a value may arrive while replaying
      for (const T& v : values) { o.on_next(v); }
    }
    if (st->done) {
      st->Deliver(o);
      return nullptr;
    }
    const uint64_t id = st->observers.Add(std::move(o));
    std::weak_ptr<SubjectState<T>> weak = st;
    return MakeDisposable([weak, id] {
      if (auto s = weak.lock()) { s->observers.Remove(id); }
    });
  });
}

inline Error NonNullError(Error e) {
  return e ? e : std::make_exception_ptr(std::runtime_error("unknown error (empty error value)"));
}

// What both subject kinds offer; with kReplay a new subscriber first gets the kept values.
template <class T, bool kReplay>
class SubjectBase {
 public:
  SubjectBase(const SubjectBase&) = delete;
  SubjectBase& operator=(const SubjectBase&) = delete;

  void OnNext(const T& v) { st_->OnNext(v); }
  // After a termination the subject ignores further calls; later subscribers get the termination.
  void OnError(Error e) { st_->Terminate(NonNullError(e)); }
  void OnCompleted() { st_->Terminate(nullptr); }
  Observable<T> AsObservable() const { return SubjectStream(st_, kReplay); }
  Disposable Subscribe(Observer<T> o) const { return AsObservable().Subscribe(std::move(o)); }
  Disposable Subscribe(std::function<void(const T&)> on_next, std::function<void(Error)> on_error = {},
                       std::function<void()> on_completed = {}) const {
    return AsObservable().Subscribe(std::move(on_next), std::move(on_error), std::move(on_completed));
  }
  bool HasObservers() const { return !st_->observers.Empty(); }
  bool IsCompleted() const { return st_->done; }

 protected:
  explicit SubjectBase(size_t buffer_size) : st_(std::make_shared<SubjectState<T>>()) {
    st_->buffer_size = buffer_size;
  }
  ~SubjectBase() = default;

 private:
  std::shared_ptr<SubjectState<T>> st_;
};

}  // namespace detail

template <class T>
class Subject : public detail::SubjectBase<T, false> {
 public:
  Subject() : detail::SubjectBase<T, false>(0) {}
};

// A new subscriber gets the kept values, then the termination if there was one.
template <class T>
class ReplaySubject : public detail::SubjectBase<T, true> {
 public:
  // Keeps the last buffer_size values (0 keeps none, only the termination).
  explicit ReplaySubject(size_t buffer_size = 1) : detail::SubjectBase<T, true>(buffer_size) {}
};

}  // namespace eng::rx
