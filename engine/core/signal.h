// A list of callbacks raised together, safe to change while it is being raised:
// a callback connected during Emit is first called by the next Emit, one disconnected
// during Emit and not yet reached is not called. Emit lets an exception through;
// EmitCatching hands each one to on_error and goes on with the next callback.
// Each callback lives in its own heap cell that stays put while the slot list grows, and a
// disconnected one is freed only once no Emit runs, so emitting copies nothing.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

template <class... Args>
class Signal {
 public:
  using Token = uint64_t;

  Token Connect(std::function<void(Args...)> fn) {
    const Token token = ++next_token_;
    slots_.push_back({token, std::make_unique<std::function<void(Args...)>>(std::move(fn))});
    return token;
  }
  void Disconnect(Token token) {
    for (auto& s : slots_) {
      if (s.token == token) {
        s.token = 0;
        dirty_ = true;
      }
    }
    if (depth_ == 0) { Compact(); }
  }
  void Emit(Args... args) {
    EmitDepth guard{*this};
    const size_t n = slots_.size();  // connections made while emitting wait for the next Emit
    for (size_t i = 0; i < n; ++i) {
      if (slots_[i].token == 0) { continue; }
      // The cell outlives this call even if the slot list grows or the slot is disconnected.
      std::function<void(Args...)>* fn = slots_[i].fn.get();
      (*fn)(args...);
    }
  }
  // on_error(std::exception_ptr) is called for each callback that threw.
  template <class OnError>
  void EmitCatching(OnError&& on_error, Args... args) {
    EmitDepth guard{*this};
    const size_t n = slots_.size();
    for (size_t i = 0; i < n; ++i) {
      if (slots_[i].token == 0) { continue; }
      std::function<void(Args...)>* fn = slots_[i].fn.get();
      try {
        (*fn)(args...);
      } catch (...) { on_error(std::current_exception()); }
    }
  }
  size_t Count() const {
    size_t n = 0;
    for (const auto& s : slots_) { n += s.token != 0 ? 1 : 0; }
    return n;
  }
  void Clear() {
    for (auto& s : slots_) { s.token = 0; }
    dirty_ = true;
    if (depth_ == 0) { Compact(); }
  }

 private:
  struct Slot {
    Token token;
    std::unique_ptr<std::function<void(Args...)>> fn;
  };
  // Keeps the nesting count right when a callback throws out of Emit.
  struct EmitDepth {
    Signal& s;
    explicit EmitDepth(Signal& sig) : s(sig) { ++s.depth_; }
    ~EmitDepth() {
      if (--s.depth_ == 0) { s.Compact(); }
    }
  };
  void Compact() {
    if (!dirty_) { return; }
    std::erase_if(slots_, [](const Slot& s) { return s.token == 0; });
    dirty_ = false;
  }
  std::vector<Slot> slots_;
  Token next_token_ = 0;
  int depth_ = 0;
  bool dirty_ = false;
};

}  // namespace eng
