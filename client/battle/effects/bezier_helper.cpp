// Bézier point lists.
#include "client/battle/effects/bezier_helper.h"

#include <glm/glm.hpp>

#include "client/diagnostics/log_w.h"

namespace game {

namespace {

// Samples Bézier curves into point lists. Each public method first calls Check, which logs and
// refuses bad input, and then evaluates the curve at the parameters T supplies. The first and last
// samples fall on the curve's end points.
bool Check(const char* fn, size_t have, size_t need, int pointCnt) {
  if (pointCnt >= 2 && have >= need) { return true; }
  LogW::Error("BezierHelper.{0}: needs {1} control points and at least 2 output points, got {2} and {3}", fn,
              need, have, pointCnt);
  return false;
}

// Check has ensured pointCnt is at least 2, so the divisor is not zero. Five points give 0, 0.25,
// 0.5, 0.75 and 1.
float T(int i, int pointCnt) { return static_cast<float>(i) / static_cast<float>(pointCnt - 1); }

}  // namespace

std::vector<glm::vec2> BezierHelper::BezierLine(const std::vector<glm::vec2>& points, int pointCnt) {
  std::vector<glm::vec2> out;
  if (!Check("BezierLine", points.size(), 4, pointCnt)) { return out; }
  const glm::vec2 start = points[0];
  const glm::vec2 c1 = points[1];
  // The end point sits at index 2, before the second control point.
  const glm::vec2 end = points[2];
  const glm::vec2 c2 = points[3];
  out.reserve(static_cast<size_t>(pointCnt));
  for (int i = 0; i < pointCnt; ++i) {
    const float t = T(i, pointCnt);
    const float u = 1.0F - t;
    // The four weights sum to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    out.push_back(u * u * u * start + 3.0F * u * u * t * c1 + 3.0F * u * t * t * c2 + t * t * t * end);
  }
  return out;
}

std::vector<glm::vec3> BezierHelper::SecondOrderBezierLine(const std::vector<glm::vec3>& points,
                                                           int pointCnt) {
  std::vector<glm::vec3> out;
  if (!Check("SecondOrderBezierLine", points.size(), 3, pointCnt)) { return out; }
  out.reserve(static_cast<size_t>(pointCnt));
  for (int i = 0; i < pointCnt; ++i) {
    const float t = T(i, pointCnt);
    // With x values 0, 4, 0 and t = 0.5, a and b are both 2, so the point is at 2 and not at the
    // control point's 4.
    const glm::vec3 a = glm::mix(points[0], points[1], t);
    const glm::vec3 b = glm::mix(points[1], points[2], t);
    out.push_back(glm::mix(a, b, t));
  }
  return out;
}

std::vector<glm::vec3> BezierHelper::ThirdOrderBezierLine(const std::vector<glm::vec3>& points,
                                                          int pointCnt) {
  std::vector<glm::vec3> out;
  if (!Check("ThirdOrderBezierLine", points.size(), 4, pointCnt)) { return out; }
  out.reserve(static_cast<size_t>(pointCnt));
  for (int i = 0; i < pointCnt; ++i) {
    // Three rounds of mixing reduce four points to three, two and then one.
    const float t = T(i, pointCnt);
    const glm::vec3 a = glm::mix(points[0], points[1], t);
    const glm::vec3 b = glm::mix(points[1], points[2], t);
    const glm::vec3 c = glm::mix(points[2], points[3], t);
    const glm::vec3 ab = glm::mix(a, b, t);
    const glm::vec3 bc = glm::mix(b, c, t);
    out.push_back(glm::mix(ab, bc, t));
  }
  return out;
}

}  // namespace game
