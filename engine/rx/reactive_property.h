// A value that can be watched: a new subscriber gets the current value at once, then every
// change. SetValue notifies only when the value differs (needs ==); SetValueAndForceNotify
// always does. Streams taken with AsObservable keep the property's state alive. Main thread only.
#pragma once

#include <memory>
#include <utility>

#include "engine/rx/subject.h"

namespace eng::rx {

template <class T>
class ReactiveProperty {
 public:
  ReactiveProperty() : ReactiveProperty(T{}) {}
  explicit ReactiveProperty(T initial) : st_(std::make_shared<State>(std::move(initial))) {}
  ReactiveProperty(const ReactiveProperty&) = delete;
  ReactiveProperty& operator=(const ReactiveProperty&) = delete;

  const T& Value() const { return st_->value; }
  void SetValue(const T& v) {
    if (st_->value == v) { return; }
    SetValueAndForceNotify(v);
  }
  void SetValueAndForceNotify(const T& v) {
    st_->value = v;
    const T sent = st_->value;  // a subscriber may change the value while this one is delivered
    st_->changes.OnNext(sent);
  }

  Observable<T> AsObservable() const {
    auto st = st_;
    return Observable<T>([st](Observer<T> o) -> Disposable {
      const T current = st->value;
      o.on_next(current);
      return st->changes.AsObservable().Subscribe(std::move(o));
    });
  }
  Disposable Subscribe(std::function<void(const T&)> on_next, std::function<void(Error)> on_error = {},
                       std::function<void()> on_completed = {}) const {
    return AsObservable().Subscribe(std::move(on_next), std::move(on_error), std::move(on_completed));
  }
  bool HasObservers() const { return st_->changes.HasObservers(); }

 private:
  struct State {
    explicit State(T v) : value(std::move(v)) {}
    T value;
    Subject<T> changes;
  };
  std::shared_ptr<State> st_;
};

}  // namespace eng::rx
