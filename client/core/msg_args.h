// The argument list of a message: a short list of dynamically typed values. Up to three
// values live inside the list itself (no heap block for the list), longer lists spill into a
// vector. A string literal is stored as std::string, so handlers declare std::string.
#pragma once

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "client/diagnostics/type_name.h"

namespace game {

// A value of the wrong type, or a missing value, asked from a message argument list.
class MsgArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {
template <class V>
using MsgStored = std::conditional_t<std::is_convertible_v<V, const char*> ||
                                         std::is_same_v<std::decay_t<V>, std::string_view>,
                                     std::string, std::decay_t<V>>;
}  // namespace detail

class MsgArgs {
 public:
  static constexpr std::size_t kInline = 3;

  MsgArgs() = default;
  template <class First, class... Rest,
            class = std::enable_if_t<sizeof...(Rest) != 0 || !std::is_same_v<std::decay_t<First>, MsgArgs>>>
  MsgArgs(First&& first, Rest&&... rest) {  // NOLINT(google-explicit-constructor)
    Reserve(1 + sizeof...(Rest));
    Add(std::forward<First>(first));
    (Add(std::forward<Rest>(rest)), ...);
  }

  MsgArgs(const MsgArgs&) = default;
  MsgArgs(MsgArgs&&) noexcept = default;
  MsgArgs& operator=(const MsgArgs&) = default;
  MsgArgs& operator=(MsgArgs&&) noexcept = default;

  template <class V>
  void Add(V&& value) {
    using S = detail::MsgStored<V>;
    if (count_ < kInline) {
      inline_[count_].template emplace<S>(std::forward<V>(value));  // built in place
      ++count_;
    } else {
      Push(std::any(S(std::forward<V>(value))));
    }
  }
  void AddAny(std::any value) { Push(std::move(value)); }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const std::any& operator[](std::size_t i) const { return count_ <= kInline ? inline_[i] : spill_[i]; }

  // The value at i as a T; throws MsgArgError naming the index and both types.
  template <class T>
  const T& Get(std::size_t i) const {
    return Arg<T>(std::string_view{}, i);
  }

  // As Get, with the message id in the error text (used when calling handlers).
  template <class T>
  const T& Arg(std::string_view msg_id, std::size_t i) const {
    if (i >= count_) { ThrowMissing(msg_id, i); }
    const std::any& a = (*this)[i];
    const T* v = std::any_cast<T>(&a);
    if (v == nullptr) { ThrowMismatch(msg_id, i, typeid(T), a.type()); }
    return *v;
  }

  // A copy with value placed in front (used to combine a stream value with fixed arguments).
  template <class V>
  MsgArgs Prepended(V&& value) const {
    MsgArgs out;
    out.Reserve(count_ + 1);
    out.Add(std::forward<V>(value));
    for (std::size_t i = 0; i < count_; ++i) { out.Push((*this)[i]); }
    return out;
  }

 private:
  void Reserve(std::size_t n) {
    if (n > kInline) { spill_.reserve(n); }
  }
  void Push(std::any value);
  [[noreturn]] void ThrowMissing(std::string_view msg_id, std::size_t i) const;
  [[noreturn]] static void ThrowMismatch(std::string_view msg_id, std::size_t i,
                                         const std::type_info& expected, const std::type_info& actual);

  std::array<std::any, kInline> inline_{};
  std::vector<std::any> spill_;  // holds every value once the list is longer than kInline
  std::size_t count_ = 0;
};

}  // namespace game
