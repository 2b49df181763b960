// A mutable holder of one value. Resumable tasks take a Ref to hand a result back to the
// code that started them (the starter keeps the Ref alive, the task writes Value).
#pragma once

#include <utility>

namespace game {

template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T initial) : backing_(std::move(initial)) {}

  const T& Value() const { return backing_; }
  T& Value() { return backing_; }
  void Value(T value) { backing_ = std::move(value); }

 private:
  T backing_{};
};

}  // namespace game
