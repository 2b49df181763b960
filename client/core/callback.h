// Callbacks with identity. A callback is the pair (target object, member function), or an
// explicit token for a free function or a lambda; two callbacks are equal when both parts
// match, so registering or scheduling the same callback twice is recognised.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

namespace game {

struct CallbackId {
  const void* target = nullptr;
  std::array<unsigned char, 16> fn{};  // bytes of the member-function pointer, or the token

  bool IsNull() const {
    if (target != nullptr) { return false; }
    for (unsigned char b : fn) {
      if (b != 0) { return false; }
    }
    return true;
  }
  friend bool operator==(const CallbackId& a, const CallbackId& b) {
    return a.target == b.target && a.fn == b.fn;
  }

  template <class C, class M>
  static CallbackId Of(const C* target, M C::*member) {
    static_assert(sizeof(member) <= 16, "member function pointer wider than expected");
    CallbackId id;
    id.target = target;
    std::memcpy(id.fn.data(), &member, sizeof(member));
    return id;
  }
  // A free function or lambda named by an owner and a token chosen by the caller.
  static CallbackId Token(const void* owner, std::size_t token) {
    CallbackId id;
    id.target = owner;
    std::memcpy(id.fn.data(), &token, sizeof(token));
    return id;
  }
};

struct CallbackIdHash {
  std::size_t operator()(const CallbackId& id) const noexcept {
    std::size_t h = std::hash<const void*>{}(id.target);
    for (unsigned char b : id.fn) { h = h * 131 + b; }
    return h;
  }
};

// A parameterless callback with identity and a name for diagnostics.
struct Action {
  CallbackId id;
  std::function<void()> fn;
  std::string name;

  explicit operator bool() const { return static_cast<bool>(fn); }
  void operator()() const { fn(); }

  template <class C>
  static Action Of(C* target, void (C::*member)(), std::string name = {}) {
    return Action{CallbackId::Of(target, member), [target, member] { (target->*member)(); }, std::move(name)};
  }
  static Action Token(const void* owner, std::size_t token, std::function<void()> fn, std::string name = {}) {
    return Action{CallbackId::Token(owner, token), std::move(fn), std::move(name)};
  }
};

}  // namespace game
