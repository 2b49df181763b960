// The client's message bus. Modules register handlers on string message ids under themselves
// as owner and raise messages by id with an argument list; the newest registration is called
// first. Requests (G) ask the newest answerer. Stream adapters turn registrations and requests
// into reactive streams. Main thread only.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "client/core/callback.h"
#include "client/core/msg_args.h"
#include "client/core/msg_id_table.h"
#include "client/core/singleton.h"
#include "engine/rx/disposable.h"
#include "engine/rx/observable.h"
#include "engine/rx/subject.h"

namespace game {

// [SECTION] Owner and handler records

// The object in whose name a registration is made. Compared by address only; the class name
// is kept for the record's text form. Made implicitly from any object pointer.
struct Owner {
  const void* ptr = nullptr;
  const std::type_info* type = &typeid(void);

  Owner() = default;
  Owner(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  template <class T>
  Owner(const T* p) : ptr(p) {  // NOLINT(google-explicit-constructor)
    if constexpr (std::is_void_v<T>) {
      type = &typeid(void);
    } else if constexpr (std::is_polymorphic_v<T>) {
      type = p != nullptr ? &typeid(*p) : &typeid(T);
    } else {
      type = &typeid(T);
    }
  }
  // Class name without namespaces ("ViewBattle").
  std::string ClassName() const;
  friend bool operator==(const Owner& a, const Owner& b) { return a.ptr == b.ptr; }
};

// The type-erased call of a registered handler or answering function. A plain function
// pointer rather than a virtual call, so the observer list can carry it and a notification
// calls without touching the record.
class MsgCallable {
 public:
  using Invoke = void (*)(MsgCallable* self, std::string_view msg_id, const MsgArgs& args, std::any* result);

  virtual ~MsgCallable() = default;
  // Reads the arguments by their declared types (MsgArgError on a mismatch) and calls;
  // an answer, if any, goes to *result when result is not null.
  void Call(std::string_view msg_id, const MsgArgs& args, std::any* result) {
    invoke_(this, msg_id, args, result);
  }
  Invoke invoker() const { return invoke_; }

 protected:
  explicit MsgCallable(Invoke invoke) : invoke_(invoke) {}

 private:
  Invoke invoke_;
};

struct MsgHandler {
  CallbackId id;                                    // identity: (bound object, member function) or a token
  int paramCount = 0;                               // declared parameter count
  std::unique_ptr<MsgCallable> call;                // null once the record was given back to the pool
  const std::type_info* signature = &typeid(void);  // for the text form when unnamed
  std::string name;                                 // function name for the text form, may be empty

  explicit operator bool() const { return call != nullptr; }
};

// One registration; records are reused through the center's pool.
class MsgObserver {
 public:
  MsgHandler Handler;
  Owner Target;

  // "Class:function", or empty text when the record holds no handler.
  std::string ToString() const;
};

// [SECTION] Typed call adapters

namespace detail {

template <class P>
using MsgParam = std::remove_cv_t<std::remove_reference_t<P>>;

template <class P>
inline constexpr bool kMsgParamOk = !std::is_reference_v<P> || std::is_const_v<std::remove_reference_t<P>>;

template <class F, class... P>
class MsgCallableImpl final : public MsgCallable {
 public:
  explicit MsgCallableImpl(F f) : MsgCallable(&InvokeImpl), f_(std::move(f)) {}

 private:
  static void InvokeImpl(MsgCallable* self, std::string_view msg_id, const MsgArgs& args, std::any* result) {
    static_cast<MsgCallableImpl*>(self)->CallAt(msg_id, args, result, std::index_sequence_for<P...>{});
  }
  template <std::size_t... I>
  void CallAt(std::string_view msg_id, const MsgArgs& args, std::any* result, std::index_sequence<I...>) {
    using R = std::invoke_result_t<F&, const MsgParam<P>&...>;
    if constexpr (std::is_void_v<R>) {
      (void)msg_id;
      (void)result;
      std::invoke(f_, args.template Arg<MsgParam<P>>(msg_id, I)...);
    } else {
      if (result != nullptr) {
        *result = std::invoke(f_, args.template Arg<MsgParam<P>>(msg_id, I)...);
      } else {
        (void)std::invoke(f_, args.template Arg<MsgParam<P>>(msg_id, I)...);
      }
    }
  }
  F f_;
};

template <class... P, class F>
MsgHandler MakeHandler(CallbackId id, F f, std::string name) {
  static_assert((kMsgParamOk<P> && ...), "message handler parameters are taken by value or const&");
  MsgHandler h;
  h.id = id;
  h.paramCount = static_cast<int>(sizeof...(P));
  h.call = std::make_unique<MsgCallableImpl<F, P...>>(std::move(f));
  h.signature = &typeid(F);
  h.name = std::move(name);
  return h;
}

// Signature of a non-generic callable (lambda, std::function, function object).
template <class T>
struct MsgSig : MsgSig<decltype(&T::operator())> {};
template <class C, class R, class... P>
struct MsgSig<R (C::*)(P...) const> {
  using Result = R;
  static constexpr std::size_t kArity = sizeof...(P);
  template <class F>
  static MsgHandler Make(CallbackId id, F f, std::string name) {
    return MakeHandler<P...>(id, std::move(f), std::move(name));
  }
};
template <class C, class R, class... P>
struct MsgSig<R (C::*)(P...)> : MsgSig<R (C::*)(P...) const> {};

template <class T>
inline constexpr bool kIsNullableAnswer = std::is_pointer_v<T> || std::is_null_pointer_v<T>;
template <class T>
inline constexpr bool kIsNullableAnswer<std::shared_ptr<T>> = true;
template <class T>
inline constexpr bool kIsNullableAnswer<eng::rx::Observable<T>> = true;
template <>
inline constexpr bool kIsNullableAnswer<std::any> = true;

}  // namespace detail

// [SECTION] The center

class MsgCenter : public Singleton<MsgCenter> {
 public:
  static constexpr std::size_t kIdRoom = 500;

  MsgCenter();
  ~MsgCenter() override;

  // Disposing removes every observer of the id registered by the owner (R by owner); once.
  class MsgDisposable : public eng::rx::IDisposable {
   public:
    MsgDisposable(std::string msg_id, Owner owner) : msgId_(std::move(msg_id)), owner_(owner) {}
    void Dispose() override;
    bool IsDisposed() const { return disposed_; }
    const std::string& MsgId() const { return msgId_; }

   private:
    std::string msgId_;
    Owner owner_;
    bool disposed_ = false;
  };

  // -- Registration of handlers that return nothing (0 to 3 parameters).
  template <class T, class C, class... P>
  static void A(std::string_view id, Owner owner, T* target_in, void (C::*fn)(P...), std::string name = {}) {
    static_assert(sizeof...(P) <= 3, "message handlers take at most three parameters");
    C* target = target_in;  // a derived object may register a base class's function
    Inst()->Add(id, owner,
                detail::MakeHandler<P...>(
                    CallbackId::Of(target, fn),
                    [target, fn](const detail::MsgParam<P>&... a) { (target->*fn)(a...); }, std::move(name)));
  }
  template <class T, class C, class... P>
  static void A(std::string_view id, Owner owner, const T* target_in, void (C::*fn)(P...) const,
                std::string name = {}) {
    static_assert(sizeof...(P) <= 3, "message handlers take at most three parameters");
    const C* target = target_in;
    Inst()->Add(id, owner,
                detail::MakeHandler<P...>(
                    CallbackId::Of(target, fn),
                    [target, fn](const detail::MsgParam<P>&... a) { (target->*fn)(a...); }, std::move(name)));
  }
  // A lambda or std::function named by an explicit key (CallbackId::Token).
  template <class F>
  static void A(std::string_view id, Owner owner, CallbackId key, F&& fn, std::string name = {}) {
    using Sig = detail::MsgSig<std::decay_t<F>>;
    static_assert(std::is_void_v<typename Sig::Result>, "A takes handlers without result; use AG");
    static_assert(Sig::kArity <= 3, "message handlers take at most three parameters");
    Inst()->Add(id, owner, Sig::Make(key, std::decay_t<F>(std::forward<F>(fn)), std::move(name)));
  }

  // -- Registration of answering functions (0 to 2 parameters; a handler without result is
  // accepted too). Notifications call them as well and drop the result.
  template <class T, class C, class R, class... P>
  static void AG(std::string_view id, Owner owner, T* target_in, R (C::*fn)(P...), std::string name = {}) {
    static_assert(sizeof...(P) <= 2, "answering functions take at most two parameters");
    C* target = target_in;
    Inst()->Add(id, owner,
                detail::MakeHandler<P...>(
                    CallbackId::Of(target, fn),
                    [target, fn](const detail::MsgParam<P>&... a) -> R { return (target->*fn)(a...); },
                    std::move(name)));
  }
  template <class T, class C, class R, class... P>
  static void AG(std::string_view id, Owner owner, const T* target_in, R (C::*fn)(P...) const,
                 std::string name = {}) {
    static_assert(sizeof...(P) <= 2, "answering functions take at most two parameters");
    const C* target = target_in;
    Inst()->Add(id, owner,
                detail::MakeHandler<P...>(
                    CallbackId::Of(target, fn),
                    [target, fn](const detail::MsgParam<P>&... a) -> R { return (target->*fn)(a...); },
                    std::move(name)));
  }
  template <class F>
  static void AG(std::string_view id, Owner owner, CallbackId key, F&& fn, std::string name = {}) {
    using Sig = detail::MsgSig<std::decay_t<F>>;
    static_assert(Sig::kArity <= 2, "answering functions take at most two parameters");
    Inst()->Add(id, owner, Sig::Make(key, std::decay_t<F>(std::forward<F>(fn)), std::move(name)));
  }

  // -- Notify: every observer of id, newest first. Unknown id: nothing happens.
  static void N(std::string_view id) { N(id, EmptyArgs()); }
  static void N(std::string_view id, const MsgArgs& args) {
    if (MsgCenter* c = Existing()) { c->Notify(id, args); }
  }

  // -- Request: the answer of the newest answerer, or the default of T when there is none or
  // its parameter count does not match. An answer of another type throws MsgArgError; an empty
  // answer gives the default for streams, pointers and std::any, and throws otherwise.
  template <class T>
  static T G(std::string_view id) {
    return GetAs<T>(id, EmptyArgs(), false);
  }
  template <class T>
  static T G(std::string_view id, const MsgArgs& args) {
    return GetAs<T>(id, args, true);
  }

  // -- Removal. By owner: every observer of id of that owner. By owner and handler: the first.
  static void R(std::string_view id, Owner owner) {
    if (MsgCenter* c = Existing()) { c->Remove(id, owner); }
  }
  static void R(std::string_view id, Owner owner, CallbackId handler) {
    if (MsgCenter* c = Existing()) { c->Remove(id, owner, handler); }
  }
  template <class T, class C, class M>
  static void R(std::string_view id, Owner owner, const T* target_in, M C::*fn) {
    const C* target = target_in;
    R(id, owner, CallbackId::Of(target, fn));
  }

  static void Reset() {}

  // -- Instance operations behind the static ones.
  void Add(std::string_view id, Owner owner, MsgHandler handler);
  void Notify(std::string_view id, const MsgArgs& args);
  // Asks the newest answerer; false when nobody answered (no observer or a count mismatch).
  bool Getify(std::string_view id, const MsgArgs& args, bool args_given, std::any& answer);
  void Remove(std::string_view id, Owner owner);
  void Remove(std::string_view id, Owner owner, const CallbackId& handler);

  // Diagnostics and tests. Counts are of live observers; while a notification runs, an id whose
  // observers were all removed stays in IdCount and the pool gets their records at its end.
  std::size_t ObserverCount(std::string_view id) const;
  std::size_t ObserverCount(std::string_view id, Owner owner) const;
  bool HasId(std::string_view id) const { return ObserverCount(id) > 0; }
  std::size_t IdCount() const { return dictObserver.size(); }
  std::size_t PoolCount() const { return poolMsgObserver.size(); }
  std::vector<std::string> Describe(std::string_view id) const;  // text forms, oldest first
  // "'id' Class:function" of every live registration, of one owner address or of all; sorted.
  std::vector<std::string> Registrations(std::optional<std::uintptr_t> owner) const;
  // Every id with live observers, each as "<id> <text form>", one entry per observer.
  std::vector<std::string> DescribeAll() const;

  // [SECTION] Stream adapters (cold: each subscription registers under the owner; disposing
  // the subscription calls R(id, owner)).

  template <class T>
  static eng::rx::Observable<T> AAsObservable(std::string_view msg_id, Owner owner) {
    return MakeAStream<T>(msg_id, owner, false);
  }
  template <class T>
  static eng::rx::Observable<T> AAsObservableOnce(std::string_view msg_id, Owner owner) {
    return MakeAStream<T>(msg_id, owner, true);
  }
  static eng::rx::Observable<eng::rx::Unit> AAsNoParamObervable(std::string_view msg_id, Owner owner) {
    return MakeAStream<void>(msg_id, owner, false);
  }
  static eng::rx::Observable<eng::rx::Unit> AAsNoParamObervableOnce(std::string_view msg_id, Owner owner) {
    return MakeAStream<void>(msg_id, owner, true);
  }
  // An answerer without parameters and without result: emits each time the id is notified or
  // asked (a request gets an empty answer).
  static eng::rx::Observable<eng::rx::Unit> AGAsNoParamObervable(std::string_view msg_id, Owner owner) {
    return MakeAgStream(msg_id, owner, [](const std::function<void()>& emit) { return [emit] { emit(); }; });
  }

  // An answerer without parameters: when asked it emits, then answers with answer().
  template <class T>
  static eng::rx::Observable<eng::rx::Unit> AGAsObervable(std::string_view msg_id, Owner owner,
                                                          std::function<T()> answer) {
    return MakeAgStream(msg_id, owner, [answer = std::move(answer)](const std::function<void()>& emit) {
      return [answer, emit]() -> T {
        emit();
        return answer();
      };
    });
  }
  // An answerer with one parameter: when asked with x it emits, then answers with answer(x).
  template <class T1, class T>
  static eng::rx::Observable<eng::rx::Unit> AGAsObervable(std::string_view msg_id, Owner owner,
                                                          std::function<T(T1)> answer) {
    return MakeAgStream(msg_id, owner, [answer = std::move(answer)](const std::function<void()>& emit) {
      return [answer, emit](const detail::MsgParam<T1>& x) -> T {
        emit();
        return answer(x);
      };
    });
  }

  // G of a stream (of empty values by default); a missing answer is a null stream.
  template <class T = eng::rx::Unit>
  static eng::rx::Observable<T> GAsObservable(std::string_view msg_id) {
    return G<eng::rx::Observable<T>>(msg_id, EmptyArgs());
  }
  template <class T = eng::rx::Unit>
  static eng::rx::Observable<T> GAsObservable(std::string_view msg_id, const MsgArgs& args) {
    return G<eng::rx::Observable<T>>(msg_id, args);
  }

  // Raises N(msg_id, args) now, at the call; the stream replays one default T and completion.
  template <class T>
  static eng::rx::Observable<T> NAsObservable(std::string_view msg_id) {
    return NAsObservable<T>(msg_id, EmptyArgs());
  }
  template <class T>
  static eng::rx::Observable<T> NAsObservable(std::string_view msg_id, const MsgArgs& args) {
    N(msg_id, args);
    auto subject = std::make_shared<eng::rx::ReplaySubject<T>>(1);
    subject->OnNext(T{});
    subject->OnCompleted();
    // The stream keeps its subject alive.
    return eng::rx::Observable<T>([subject](eng::rx::Observer<T> observer) {
      return subject->AsObservable().Subscribe(std::move(observer));
    });
  }

 private:
  // A list entry: the record plus a copy of what a notification needs to call it, so the
  // walk reads one contiguous array. call is null once the record was removed.
  struct Item {
    MsgObserver* record;
    MsgCallable* call;
    MsgCallable::Invoke invoke;
    int paramCount;
  };
  using ObserverList = std::vector<Item>;

  [[gnu::cold, gnu::noinline]] static void LogParamCountError(std::string_view id);
  static const MsgArgs& EmptyArgs();

  template <class T>
  static T GetAs(std::string_view id, const MsgArgs& args, bool args_given) {
    MsgCenter* c = Existing();
    if (c == nullptr) { return T{}; }
    std::any answer;
    if (!c->Getify(id, args, args_given, answer)) { return T{}; }
    if constexpr (std::is_same_v<T, std::any>) {
      return answer;
    } else {
      if (const T* v = std::any_cast<T>(&answer)) { return *v; }
      if constexpr (detail::kIsNullableAnswer<T>) {
        if (!answer.has_value()) { return T{}; }
      }
      ThrowBadAnswer(id, typeid(T), answer.type());
    }
  }
  [[noreturn]] static void ThrowBadAnswer(std::string_view id, const std::type_info& expected,
                                          const std::type_info& actual);

  // T = void: a handler without parameters that emits Unit.
  template <class T, class V = std::conditional_t<std::is_void_v<T>, eng::rx::Unit, T>>
  static eng::rx::Observable<V> MakeAStream(std::string_view msg_id, Owner owner, bool once) {
    std::string id(msg_id);
    return eng::rx::Observable<V>([id, owner, once](eng::rx::Observer<V> observer) -> eng::rx::Disposable {
      auto subscription = std::make_shared<MsgDisposable>(id, owner);
      // Each subscription is its own handler (keyed by its clean-up object), so two
      // subscriptions of one owner are not refused as duplicates.
      const CallbackId key = CallbackId::Token(subscription.get(), 0);
      // The once form keeps its clean-up alive until it fires, even when the subscriber drops
      // the subscription handle; the record lets go of it when removed.
      std::shared_ptr<MsgDisposable> keep = once ? subscription : nullptr;
      auto deliver = [observer, keep](const V& v) {
        if (keep && keep->IsDisposed()) { return; }
        if (observer.on_next) { observer.on_next(v); }
        if (keep) {
          keep->Dispose();
          if (observer.on_completed) { observer.on_completed(); }
        }
      };
      // Named for the text form: "<Owner>:AAsObservable" (or "...Once").
      std::string name = once ? "AAsObservableOnce" : "AAsObservable";
      if constexpr (std::is_void_v<T>) {
        A(
            id, owner, key, [deliver]() { deliver(eng::rx::Unit{}); }, std::move(name));
      } else {
        A(
            id, owner, key, [deliver](const V& v) { deliver(v); }, std::move(name));
      }
      return subscription;
    });
  }

  // make_answer(emit) returns the answering callable to register with AG.
  template <class MakeAnswer>
  static eng::rx::Observable<eng::rx::Unit> MakeAgStream(std::string_view msg_id, Owner owner,
                                                         MakeAnswer make_answer) {
    std::string id(msg_id);
    return eng::rx::Observable<eng::rx::Unit>(
        [id, owner, make_answer](const eng::rx::Observer<eng::rx::Unit>& observer) -> eng::rx::Disposable {
          auto subscription = std::make_shared<MsgDisposable>(id, owner);
          std::function<void()> emit = [observer] {
            if (observer.on_next) { observer.on_next(eng::rx::Unit{}); }
          };
          AG(id, owner, CallbackId::Token(subscription.get(), 0), make_answer(emit), "AGAsObservable");
          return subscription;
        });
  }

  MsgObserver* TakeRecord();
  void GiveBack(MsgObserver* record);
  // Removes the items at the given positions of id's list (all where pred holds).
  template <class Pred>
  void RemoveWhere(std::string_view id, Pred pred, bool first_only);
  void EndOfOutermostCall();
  friend class MsgCallScope;

  // id -> records in registration order. Lookup by string_view, no temporary strings.
  MsgIdTable<ObserverList> dictObserver;
  // Spare records, last in first out.
  std::vector<MsgObserver*> poolMsgObserver;
  std::vector<std::unique_ptr<MsgObserver>> records_;  // owns every record ever made
  // Depth of running notifications and requests (handlers raise messages too).
  std::size_t depth_ = 0;
  // While a call runs, a removal only clears the item (a running walk skips cleared items and
  // never sees items added after it started); the lists named here are compacted, and their
  // records given back to the pool, when the outermost call ends. This gives the semantics of
  // walking a copy of the list without copying it.
  std::vector<std::string> pendingCompaction_;
  // Calls released while a call runs; freed at its end, the releasing handler may be running.
  std::vector<std::unique_ptr<MsgCallable>> retired_;
};

using MsgDisposable = MsgCenter::MsgDisposable;

}  // namespace game
