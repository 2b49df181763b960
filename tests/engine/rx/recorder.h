// Test helper: an observer that records what a stream delivers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/rx/observable.h"

namespace eng::rx::test {

template <class T>
struct Record {
  std::vector<T> values;
  std::vector<std::string> errors;
  int completed = 0;
  bool Ended() const { return completed > 0 || !errors.empty(); }
};

// The record is shared, so it outlives the subscription whichever ends first.
template <class T>
struct Recorder {
  std::shared_ptr<Record<T>> r = std::make_shared<Record<T>>();
  Observer<T> observer() const {
    auto rec = r;
    return Observer<T>{[rec](const T& v) { rec->values.push_back(v); },
                       [rec](Error e) { rec->errors.push_back(ErrorText(e)); }, [rec] { ++rec->completed; }};
  }
  Record<T>* operator->() const { return r.get(); }
};

// A cold source that counts its subscriptions and disposals and hands out its observer.
template <class T>
struct ProbeSource {
  struct State {
    int subscribed = 0;
    int disposed = 0;
    std::vector<Observer<T>> observers;
  };
  std::shared_ptr<State> st = std::make_shared<State>();
  Observable<T> stream() const {
    // Weak, like the handle below: the probe object owns what it hands out.
    std::weak_ptr<State> probe = st;
    return Observable<T>([probe](Observer<T> o) -> Disposable {
      auto s = probe.lock();
      if (!s) { return nullptr; }
      ++s->subscribed;
      s->observers.push_back(o);
      std::weak_ptr<State> weak = s;  // the probe owns the observers; no cycle through the handle
      return MakeDisposable([weak] {
        if (auto p = weak.lock()) { ++p->disposed; }
      });
    });
  }
  const Observer<T>& last() const { return st->observers.back(); }
};

}  // namespace eng::rx::test
