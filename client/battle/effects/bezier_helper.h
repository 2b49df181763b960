// Points along Bézier curves at evenly spaced parameters t = i / (pointCnt - 1). Too few control
// points, or a pointCnt below 2, give no points (and an error in the log).
#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace game {

struct BezierHelper {
  // Cubic in Bernstein form from points {start, control1, end, control2} (that order).
  static std::vector<glm::vec2> BezierLine(const std::vector<glm::vec2>& points, int pointCnt);
  // Quadratic through 3 points and cubic through 4, by repeated linear interpolation.
  static std::vector<glm::vec3> SecondOrderBezierLine(const std::vector<glm::vec3>& points, int pointCnt);
  static std::vector<glm::vec3> ThirdOrderBezierLine(const std::vector<glm::vec3>& points, int pointCnt);
};

}  // namespace game
