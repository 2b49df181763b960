// The engine's one seeded random generator, so a battle replays with the same --seed.
#pragma once

#include <cstdint>
#include <random>

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : gen_(seed) {}
  void Seed(uint64_t seed) { gen_.seed(seed); }
  // Integer in [min, max_exclusive); min when the range is empty.
  int Range(int min, int max_exclusive) {
    if (max_exclusive <= min) { return min; }
    return std::uniform_int_distribution<int>(min, max_exclusive - 1)(gen_);
  }
  // Float in [min, max].
  float Range(float min, float max) {
    if (max <= min) { return min; }
    return std::uniform_real_distribution<float>(min, max)(gen_);
  }
  float Value() { return Range(0.0F, 1.0F); }
  std::mt19937_64& generator() { return gen_; }

 private:
  std::mt19937_64 gen_;
};

}  // namespace eng
