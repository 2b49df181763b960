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
    if (done) return;
    if (buffer_size > 0) {
      buffer.push_back(v);
      while (buffer.size() > buffer_size) buffer.pop_front();
    }
    observers.OnNext(v);
  }
  void Terminate(Error e) {
    if (done) return;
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
    if (replay) {
      const std::deque<T> values = st->buffer;  // a value may arrive while replaying
      for (const T& v : values) o.on_next(v);
    }
    if (st->done) {
      st->Deliver(o);
      return nullptr;
    }
    const uint64_t id = st->observers.Add(std::move(o));
    std::weak_ptr<SubjectState<T>> weak = st;
    return MakeDisposable([weak, id] {
      if (auto s = weak.lock()) s->observers.Remove(id);
    });
  });
}

inline Error NonNullError(Error e) {
  return e ? e : std::make_exception_ptr(std::runtime_error("unknown error (empty error value)"));
}

}  // namespace detail

template <class T>
class Subject {
 public:
  Subject() : st_(std::make_shared<detail::SubjectState<T>>()) {}
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;

  void OnNext(const T& v) { st_->OnNext(v); }
  // After a termination the subject ignores further calls; later subscribers get the termination.
  void OnError(Error e) { st_->Terminate(detail::NonNullError(e)); }
  void OnCompleted() { st_->Terminate(nullptr); }
  Observable<T> AsObservable() const { return detail::SubjectStream(st_, false); }
  Disposable Subscribe(Observer<T> o) const { return AsObservable().Subscribe(std::move(o)); }
  Disposable Subscribe(std::function<void(const T&)> on_next, std::function<void(Error)> on_error = {},
                       std::function<void()> on_completed = {}) const {
    return AsObservable().Subscribe(std::move(on_next), std::move(on_error), std::move(on_completed));
  }
  bool HasObservers() const { return !st_->observers.Empty(); }
  bool IsCompleted() const { return st_->done; }

 private:
  std::shared_ptr<detail::SubjectState<T>> st_;
};

template <class T>
class ReplaySubject {
 public:
  // Keeps the last buffer_size values (0 keeps none, only the termination).
  explicit ReplaySubject(size_t buffer_size = 1) : st_(std::make_shared<detail::SubjectState<T>>()) {
    st_->buffer_size = buffer_size;
  }
  ReplaySubject(const ReplaySubject&) = delete;
  ReplaySubject& operator=(const ReplaySubject&) = delete;

  void OnNext(const T& v) { st_->OnNext(v); }
  void OnError(Error e) { st_->Terminate(detail::NonNullError(e)); }
  void OnCompleted() { st_->Terminate(nullptr); }
  // A new subscriber gets the kept values, then the termination if there was one.
  Observable<T> AsObservable() const { return detail::SubjectStream(st_, true); }
  Disposable Subscribe(Observer<T> o) const { return AsObservable().Subscribe(std::move(o)); }
  Disposable Subscribe(std::function<void(const T&)> on_next, std::function<void(Error)> on_error = {},
                       std::function<void()> on_completed = {}) const {
    return AsObservable().Subscribe(std::move(on_next), std::move(on_error), std::move(on_completed));
  }
  bool HasObservers() const { return !st_->observers.Empty(); }
  bool IsCompleted() const { return st_->done; }

 private:
  std::shared_ptr<detail::SubjectState<T>> st_;
};

}  // namespace eng::rx
