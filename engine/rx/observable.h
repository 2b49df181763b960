// Cold streams: an Observable holds a subscribe function that runs anew for each subscriber.
// Every subscription is guarded: nothing arrives after a termination or after its handle is
// disposed (also from inside its own on_next), and an error without a handler is logged.
// Operators, combinators (Merge, Amb) and the frame-driven operators live here. Main thread only.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/rx/disposable.h"

namespace eng::rx {

using Error = std::exception_ptr;

template <class T>
struct Observer {
  std::function<void(const T&)> on_next;
  std::function<void(Error)> on_error;
  std::function<void()> on_completed;
};

template <class T>
class Observable;
template <class T>
Observable<T> Merge(std::vector<Observable<T>> sources);

// The text of an error: what() of a std::exception, else a generic line.
std::string ErrorText(const Error& error);

namespace detail {

void LogUnhandledError(const Error& error);
void LogNullSubscribe();
Error NoEngineError(const char* what);

// Frame hooks of the current engine (defined with the frame sources).
enum class FramePhase { Update, FixedUpdate, LateUpdate };
// Calls fn on every tick of phase until the handle is disposed; an exception thrown by fn is
// logged and the stream goes on. Null when no engine is running. The handle stays safe to
// dispose after the engine is gone.
Disposable ConnectFrame(FramePhase phase, std::function<void()> fn);
bool HasEngine();
uint64_t FrameCount();

// One subscriber's guard. depth counts calls in progress, so the subscriber's callbacks are
// released only once none of them is running.
template <class T>
struct SinkState : std::enable_shared_from_this<SinkState<T>> {
  Observer<T> downstream;
  Disposable upstream;
  bool stopped = false;
  int depth = 0;

  void Stop() {
    auto keep = this->shared_from_this();  // releasing callbacks may drop the last outside reference
    stopped = true;
    if (upstream) {
      Disposable up = std::move(upstream);
      upstream.reset();
      up->Dispose();
    }
    ReleaseIfIdle();
  }
  void ReleaseIfIdle() {
    if (!stopped || depth != 0) { return; }
    Observer<T> dead = std::move(downstream);
    downstream = {};
  }
  struct CallGuard {
    SinkState& s;
    explicit CallGuard(SinkState& state) : s(state) { ++s.depth; }
    ~CallGuard() {
      --s.depth;
      s.ReleaseIfIdle();
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;
  };
};

// The handle only watches its subscriber: a subscription lives as long as whatever feeds it
// (a subject, a frame signal, a message registration) holds its observer, so handles and
// operator states never form ownership cycles.
template <class T>
class SinkHandle final : public IDisposable {
 public:
  explicit SinkHandle(const std::shared_ptr<SinkState<T>>& state) : state_(state) {}
  void Dispose() override {
    if (auto s = state_.lock()) { s->Stop(); }
  }

 private:
  std::weak_ptr<SinkState<T>> state_;
};

// The guard's three steps; the guarded observer's callbacks call them, and Subscribe calls
// GuardedError itself for a subscribe function that threw after handing its observer on.
template <class T>
void GuardedNext(const std::shared_ptr<SinkState<T>>& s, const T& v) {
  if (s->stopped) { return; }
  typename SinkState<T>::CallGuard guard(*s);
  if (s->downstream.on_next) { s->downstream.on_next(v); }
}
template <class T>
void GuardedError(const std::shared_ptr<SinkState<T>>& s, const Error& e) {
  if (s->stopped) { return; }
  s->stopped = true;
  {
    typename SinkState<T>::CallGuard guard(*s);
    if (s->downstream.on_error) {
      s->downstream.on_error(e);
    } else {
      LogUnhandledError(e);
    }
  }
  s->Stop();
}
template <class T>
void GuardedCompleted(const std::shared_ptr<SinkState<T>>& s) {
  if (s->stopped) { return; }
  s->stopped = true;
  {
    typename SinkState<T>::CallGuard guard(*s);
    if (s->downstream.on_completed) { s->downstream.on_completed(); }
  }
  s->Stop();
}

// on_next owns the guard; the other two only point at it. The three come and go together (a
// guarded observer is copied or moved whole, never taken apart), and a plain pointer is kept
// inside the std::function itself where each shared pointer would cost a heap block.
template <class T>
Observer<T> GuardedObserver(const std::shared_ptr<SinkState<T>>& s) {
  SinkState<T>* guard = s.get();
  return Observer<T>{[s](const T& v) { GuardedNext(s, v); },
                     [guard](Error e) { GuardedError(guard->shared_from_this(), e); },
                     [guard] { GuardedCompleted(guard->shared_from_this()); }};
}

// An observer of T that passes errors and completion on to out unchanged.
template <class T, class U, class OnNext>
Observer<T> Forwarding(std::shared_ptr<Observer<U>> out, OnNext on_next) {
  return Observer<T>{std::move(on_next), [out](Error e) { out->on_error(e); },
                     [out] { out->on_completed(); }};
}

// Subscribers of a subject or a shared stream; emitting works on a snapshot, so observers may
// come and go meanwhile (one removed and not yet reached is skipped).
template <class T>
class ObserverList {
 public:
  uint64_t Add(Observer<T> o) {
    const uint64_t id = ++next_id_;
    items_.push_back(std::make_shared<Entry>(Entry{id, std::move(o), true}));
    return id;
  }
  void Remove(uint64_t id) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->alive = false;
        items_.erase(it);
        return;
      }
    }
  }
  bool Empty() const { return items_.empty(); }
  size_t Size() const { return items_.size(); }
  void OnNext(const T& v) {
    // The snapshot lives on the stack (an observer may end the list's owner, or emit again):
    // up to kInline observers without a heap copy, more in a vector.
    const size_t n = items_.size();
    if (n <= kInline) {
      std::array<std::shared_ptr<Entry>, kInline> snapshot;
      std::copy(items_.begin(), items_.end(), snapshot.begin());
      for (size_t i = 0; i < n; ++i) {
        if (snapshot[i]->alive) { snapshot[i]->observer.on_next(v); }
      }
      return;
    }
    const auto snapshot = items_;
    for (const auto& e : snapshot) {
      if (e->alive) { e->observer.on_next(v); }
    }
  }
  // Empties the list and hands every observer the termination.
  void Terminate(const Error& error) {
    auto snapshot = std::move(items_);
    items_.clear();
    for (const auto& e : snapshot) {
      if (!e->alive) { continue; }
      e->alive = false;
      if (error) {
        e->observer.on_error(error);
      } else {
        e->observer.on_completed();
      }
    }
  }

 private:
  struct Entry {
    uint64_t id;
    Observer<T> observer;
    bool alive;
  };
  static constexpr size_t kInline = 8;
  std::vector<std::shared_ptr<Entry>> items_;
  uint64_t next_id_ = 0;
};

// Ends a frame operator's two subscriptions, its frame tick and its source. Both are taken out
// of their slots before either is disposed, so a dispose that comes back into the operator finds
// nothing left to end twice.
inline void DisposeTickAndSource(Disposable& tick, Disposable& source) {
  Disposable t = std::move(tick);
  Disposable s = std::move(source);
  tick.reset();
  source.reset();
  if (t) { t->Dispose(); }
  if (s) { s->Dispose(); }
}

}  // namespace detail

template <class T>
class Observable {
 public:
  using value_type = T;
  using SubscribeFn = std::function<Disposable(Observer<T>)>;

  // The null stream: subscribing to it logs an error and does nothing.
  Observable() = default;
  // fn runs once per subscription with a guarded observer (all three callbacks set) and
  // returns what ends that subscription (null when there is nothing to end).
  explicit Observable(SubscribeFn fn) : fn_(std::make_shared<const SubscribeFn>(std::move(fn))) {}

  bool IsNull() const { return fn_ == nullptr; }

  // The handle ends the subscription when disposed; dropping it does not. The subscription
  // itself is owned by its source: one that completed or whose source is gone is over.
  Disposable Subscribe(Observer<T> observer) const {
    if (!fn_) {
      detail::LogNullSubscribe();
      return EmptyDisposable();
    }
    auto s = std::make_shared<detail::SinkState<T>>();
    s->downstream = std::move(observer);
    Disposable up;
    try {
      up = (*fn_)(detail::GuardedObserver(s));  // handed over, not copied
    } catch (...) {
      if (s->stopped) {
        throw;  // thrown by the subscriber's own termination handler
      }
      detail::GuardedError(s, std::current_exception());
    }
    if (s->stopped) {
      if (up) {
        up->Dispose();  // ended while subscribing (a synchronous source)
      }
    } else {
      s->upstream = std::move(up);
    }
    return std::make_shared<detail::SinkHandle<T>>(s);
  }
  Disposable Subscribe(std::function<void(const T&)> on_next, std::function<void(Error)> on_error = {},
                       std::function<void()> on_completed = {}) const {
    return Subscribe(Observer<T>{std::move(on_next), std::move(on_error), std::move(on_completed)});
  }

  // [SECTION] operators. An exception thrown by a given function fails the stream.

  template <class F, class U = std::decay_t<std::invoke_result_t<const F&, const T&>>>
  Observable<U> Select(F f) const {
    return Lift<U>([f](std::shared_ptr<Observer<U>> out) {
      return detail::Forwarding<T>(out, [out, f](const T& v) {
        std::optional<U> r;
        try {
          r.emplace(f(v));
        } catch (...) {
          out->on_error(std::current_exception());
          return;
        }
        out->on_next(*r);
      });
    });
  }

  template <class P>
  Observable<T> Where(P pred) const {
    return Lift<T>([pred](std::shared_ptr<Observer<T>> out) {
      return detail::Forwarding<T>(out, [out, pred](const T& v) {
        bool pass = false;
        try {
          pass = static_cast<bool>(pred(v));
        } catch (...) {
          out->on_error(std::current_exception());
          return;
        }
        if (pass) { out->on_next(v); }
      });
    });
  }

  // Side effect per value, run before the value passes on.
  template <class F>
  Observable<T> Do(F f) const {
    return Lift<T>([f](std::shared_ptr<Observer<T>> out) {
      return detail::Forwarding<T>(out, [out, f](const T& v) {
        try {
          f(v);
        } catch (...) {
          out->on_error(std::current_exception());
          return;
        }
        out->on_next(v);
      });
    });
  }

  // The first count values, then completion (which disposes the source). count <= 0 completes at once.
  Observable<T> Take(int count) const {
    auto src = *this;
    return Observable<T>([src, count](Observer<T> o) -> Disposable {
      if (count <= 0) {
        o.on_completed();
        return nullptr;
      }
      auto out = std::make_shared<Observer<T>>(std::move(o));
      auto left = std::make_shared<int>(count);
      return src.Subscribe(detail::Forwarding<T>(out, [out, left](const T& v) {
        if (*left <= 0) { return; }
        --*left;
        out->on_next(v);
        if (*left == 0) { out->on_completed(); }
      }));
    });
  }
  // The first value, then completion; an empty source completes without a value.
  Observable<T> First() const { return Take(1); }

  Observable<Unit> AsUnitObservable() const {
    return Select([](const T&) { return Unit{}; });
  }

  Observable<T> Merge(const Observable<T>& other) const { return rx::Merge<T>({*this, other}); }

  // Each value's stream is subscribed and merged; completes when the source and every inner
  // stream completed; the first error from any of them fails the whole and disposes the rest.
  template <class F, class R = std::decay_t<std::invoke_result_t<const F&, const T&>>,
            class U = typename R::value_type>
  Observable<U> SelectMany(F f) const {
    auto src = *this;
    return Observable<U>([src, f](Observer<U> o) -> Disposable {
      struct State {
        std::map<uint64_t, Disposable> inners;
        uint64_t next_id = 0;
        Disposable source;
        bool source_done = false;
        bool done = false;
        void DisposeAll() {
          done = true;
          auto inner = std::move(inners);
          inners.clear();
          Disposable s = std::move(source);
          source.reset();
          if (s) { s->Dispose(); }
          for (auto& [id, d] : inner) {
            if (d) { d->Dispose(); }
          }
        }
      };
      auto st = std::make_shared<State>();
      auto out = std::make_shared<Observer<U>>(std::move(o));
      auto fail = [st, out](Error e) {
        if (st->done) { return; }
        st->done = true;
        out->on_error(e);
        st->DisposeAll();
      };
      auto try_complete = [st, out] {
        if (st->done || !st->source_done || !st->inners.empty()) { return; }
        st->done = true;
        out->on_completed();
      };
      Disposable source = src.Subscribe(Observer<T>{
          [st, out, f, fail, try_complete](const T& v) {
            if (st->done) { return; }
            Observable<U> inner;
            try {
              inner = f(v);
            } catch (...) {
              fail(std::current_exception());
              return;
            }
            if (inner.IsNull()) {
              fail(std::make_exception_ptr(
                  std::logic_error("SelectMany: the selector returned a null stream")));
              return;
            }
            const uint64_t id = ++st->next_id;
            st->inners.emplace(id, nullptr);
            Disposable d = inner.Subscribe(Observer<U>{[out](const U& u) { out->on_next(u); }, fail,
                                                       [st, id, try_complete] {
                                                         st->inners.erase(id);
                                                         try_complete();
                                                       }});
            auto it = st->inners.find(id);
            if (it != st->inners.end()) { it->second = d; }
            if (st->done) { d->Dispose(); }
          },
          fail,
          [st, try_complete] {
            st->source_done = true;
            try_complete();
          }});
      if (st->done) {
        source->Dispose();
      } else {
        st->source = std::move(source);
      }
      return MakeDisposable([st] { st->DisposeAll(); });
    });
  }

  // One upstream subscription shared by all current subscribers: made by the first, disposed
  // with the last. After the upstream ends, the next subscriber starts a fresh one.
  Observable<T> Share() const {
    // The state does not hold the source: the source's feeder holds the upstream observer,
    // which holds the state, and a state holding the source back would be a cycle.
    struct State {
      detail::ObserverList<T> observers;
      Disposable upstream;
      bool connected = false;
      uint64_t generation = 0;
      void Reset() {
        connected = false;
        ++generation;
        Disposable up = std::move(upstream);
        upstream.reset();
        if (up) { up->Dispose(); }
      }
    };
    auto st = std::make_shared<State>();
    auto src = *this;
    return Observable<T>([st, src](Observer<T> o) -> Disposable {
      const uint64_t id = st->observers.Add(std::move(o));
      if (!st->connected) {
        st->connected = true;
        const uint64_t gen = ++st->generation;
        auto terminate = [st, gen](Error e) {
          if (st->generation != gen) { return; }
          st->Reset();
          st->observers.Terminate(e);
        };
        Disposable up = src.Subscribe(
            Observer<T>{[st, gen](const T& v) {
                          if (st->generation == gen) { st->observers.OnNext(v); }
                        },
                        [terminate](Error e) {
                          terminate(e ? e : std::make_exception_ptr(std::runtime_error("unknown error")));
                        },
                        [terminate] { terminate(nullptr); }});
        if (st->connected && st->generation == gen) {
          st->upstream = std::move(up);
        } else {
          up->Dispose();
        }
      }
      std::weak_ptr<State> weak = st;
      return MakeDisposable([weak, id] {
        auto s = weak.lock();
        if (!s) { return; }
        s->observers.Remove(id);
        if (s->observers.Empty() && s->connected) { s->Reset(); }
      });
    });
  }

  // [SECTION] frame-driven operators (they need a running engine; without one the
  // subscription fails with an error)

  // Each value (and the completion) passes on in the update of the frame frames after the one
  // it arrived in; a value pushed between frames counts for the frame that runs next.
  // Errors pass at once. frames <= 0 passes everything at once.
  Observable<T> DelayFrame(int frames) const {
    if (frames <= 0) { return *this; }
    auto src = *this;
    return Observable<T>([src, frames](Observer<T> o) -> Disposable {
      if (!detail::HasEngine()) {
        o.on_error(detail::NoEngineError("DelayFrame"));
        return nullptr;
      }
      struct State {
        std::deque<std::pair<uint64_t, std::optional<T>>> queue;  // empty value = completion
        Disposable tick;
        Disposable source;
        bool done = false;
        void DisposeAll() {
          done = true;
          queue.clear();
          detail::DisposeTickAndSource(tick, source);
        }
      };
      auto st = std::make_shared<State>();
      auto out = std::make_shared<Observer<T>>(std::move(o));
      st->tick = detail::ConnectFrame(detail::FramePhase::Update, [st, out] {
        const uint64_t now = detail::FrameCount();
        while (!st->done && !st->queue.empty() && st->queue.front().first <= now) {
          auto item = std::move(st->queue.front());
          st->queue.pop_front();
          if (item.second) {
            out->on_next(*item.second);
          } else {
            out->on_completed();
          }
        }
      });
      const auto due = [frames] { return detail::FrameCount() + static_cast<uint64_t>(frames); };
      Disposable source = src.Subscribe(Observer<T>{[st, due](const T& v) {
                                                      if (!st->done) { st->queue.emplace_back(due(), v); }
                                                    },
                                                    [st, out](Error e) {
                                                      if (st->done) { return; }
                                                      st->DisposeAll();
                                                      out->on_error(e);
                                                    },
                                                    [st, due] {
                                                      if (!st->done) {
                                                        st->queue.emplace_back(due(), std::nullopt);
                                                      }
                                                    }});
      if (st->done) {
        source->Dispose();
      } else {
        st->source = std::move(source);
      }
      return MakeDisposable([st] { st->DisposeAll(); });
    });
  }

  // Every frames-th update after subscribing, the latest value passes on if a new one came
  // since the last sample. Errors and completion pass at once. frames < 1 counts as 1.
  Observable<T> SampleFrame(int frames) const {
    auto src = *this;
    const int period = frames < 1 ? 1 : frames;
    return Observable<T>([src, period](Observer<T> o) -> Disposable {
      if (!detail::HasEngine()) {
        o.on_error(detail::NoEngineError("SampleFrame"));
        return nullptr;
      }
      struct State {
        std::optional<T> latest;
        int ticks = 0;
        Disposable tick;
        Disposable source;
        void DisposeAll() {
          latest.reset();
          detail::DisposeTickAndSource(tick, source);
        }
      };
      auto st = std::make_shared<State>();
      auto out = std::make_shared<Observer<T>>(std::move(o));
      st->tick = detail::ConnectFrame(detail::FramePhase::Update, [st, out, period] {
        if (++st->ticks < period) { return; }
        st->ticks = 0;
        if (!st->latest) { return; }
        std::optional<T> v = std::move(st->latest);
        st->latest.reset();
        out->on_next(*v);
      });
      Disposable source = src.Subscribe(Observer<T>{[st](const T& v) { st->latest = v; },
                                                    [st, out](Error e) {
                                                      st->DisposeAll();
                                                      out->on_error(e);
                                                    },
                                                    [st, out] {
                                                      st->DisposeAll();
                                                      out->on_completed();
                                                    }});
      st->source = std::move(source);
      return MakeDisposable([st] { st->DisposeAll(); });
    });
  }

 private:
  // make(out) gives the observer of T that feeds out.
  template <class U, class Make>
  Observable<U> Lift(Make make) const {
    auto src = *this;
    return Observable<U>([src, make](Observer<U> o) -> Disposable {
      return src.Subscribe(make(std::make_shared<Observer<U>>(std::move(o))));
    });
  }

  std::shared_ptr<const SubscribeFn> fn_;
};

// [SECTION] sources and combinators

template <class T>
Observable<std::decay_t<T>> Return(T value) {
  using V = std::decay_t<T>;
  return Observable<V>([value = V(std::move(value))](Observer<V> o) -> Disposable {
    o.on_next(value);
    o.on_completed();
    return nullptr;
  });
}

template <class T>
Observable<T> Empty() {
  return Observable<T>([](Observer<T> o) -> Disposable {
    o.on_completed();
    return nullptr;
  });
}

template <class T>
Observable<T> Throw(Error error) {
  return Observable<T>([error](Observer<T> o) -> Disposable {
    o.on_error(error);
    return nullptr;
  });
}

template <class T>
Observable<T> Never() {
  return Observable<T>([](Observer<T>) -> Disposable { return nullptr; });
}

// Values of all sources as they come; completes when all completed (at once for none); the
// first error fails the whole and disposes the others.
template <class T>
Observable<T> Merge(std::vector<Observable<T>> sources) {
  return Observable<T>([sources = std::move(sources)](Observer<T> o) -> Disposable {
    struct State {
      size_t remaining = 0;
      bool done = false;
      CompositeDisposable subs;
    };
    auto st = std::make_shared<State>();
    st->remaining = sources.size();
    auto out = std::make_shared<Observer<T>>(std::move(o));
    if (sources.empty()) {
      out->on_completed();
      return nullptr;
    }
    for (const auto& source : sources) {
      if (st->done) { break; }
      st->subs.Add(source.Subscribe(Observer<T>{[out](const T& v) { out->on_next(v); },
                                                [st, out](Error e) {
                                                  if (st->done) { return; }
                                                  st->done = true;
                                                  out->on_error(e);
                                                  st->subs.Dispose();
                                                },
                                                [st, out] {
                                                  if (st->done || --st->remaining != 0) { return; }
                                                  st->done = true;
                                                  out->on_completed();
                                                }}));
    }
    return MakeDisposable([st] {
      st->done = true;
      st->subs.Dispose();
    });
  });
}

// The first source to emit a value or terminate wins: from then on only it passes on, and
// every other source is disposed. No sources: a stream that never emits.
template <class T>
Observable<T> Amb(std::vector<Observable<T>> sources) {
  return Observable<T>([sources = std::move(sources)](Observer<T> o) -> Disposable {
    struct State {
      std::vector<Disposable> subs;
      size_t winner = SIZE_MAX;
      bool disposed = false;
      // True when source i is (or just became) the winner; the first claim disposes the others.
      bool Claim(size_t i) {
        if (disposed) { return false; }
        if (winner == SIZE_MAX) {
          winner = i;
          for (size_t j = 0; j < subs.size(); ++j) {
            if (j == i || !subs[j]) { continue; }
            Disposable d = std::move(subs[j]);
            subs[j].reset();
            d->Dispose();
          }
        }
        return winner == i;
      }
    };
    auto st = std::make_shared<State>();
    st->subs.resize(sources.size());
    auto out = std::make_shared<Observer<T>>(std::move(o));
    for (size_t i = 0; i < sources.size() && st->winner == SIZE_MAX && !st->disposed; ++i) {
      Disposable d = sources[i].Subscribe(Observer<T>{[st, out, i](const T& v) {
                                                        if (st->Claim(i)) { out->on_next(v); }
                                                      },
                                                      [st, out, i](Error e) {
                                                        if (st->Claim(i)) { out->on_error(e); }
                                                      },
                                                      [st, out, i] {
                                                        if (st->Claim(i)) { out->on_completed(); }
                                                      }});
      if (st->disposed || (st->winner != SIZE_MAX && st->winner != i)) {
        d->Dispose();
      } else {
        st->subs[i] = std::move(d);
      }
    }
    return MakeDisposable([st] {
      st->disposed = true;
      auto subs = std::move(st->subs);
      st->subs.clear();
      for (auto& d : subs) {
        if (d) { d->Dispose(); }
      }
    });
  });
}

}  // namespace eng::rx
