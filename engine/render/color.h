// An RGBA colour with float channels in 0..1 (linear values as the materials store them).
// Plain data: materials, fog, trails, particles and camera clears all use it.
#pragma once

#include <glm/vec4.hpp>

namespace eng {

struct Color {
  float r = 1.0F;
  float g = 1.0F;
  float b = 1.0F;
  float a = 1.0F;

  static constexpr Color White() { return {1.0F, 1.0F, 1.0F, 1.0F}; }
  static constexpr Color Black() { return {0.0F, 0.0F, 0.0F, 1.0F}; }
  static constexpr Color Clear() { return {0.0F, 0.0F, 0.0F, 0.0F}; }
  static constexpr Color Gray() { return {0.5F, 0.5F, 0.5F, 1.0F}; }

  glm::vec4 ToVec4() const { return {r, g, b, a}; }
  static Color FromVec4(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace eng
