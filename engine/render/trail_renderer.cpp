// Trails: a point per frame at the object's position (after the frame's movement), dropped
// once older than the trail's time.
#include "engine/render/trail_renderer.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace eng {

void TrailRenderer::LateUpdate() {
  const double now = Engine::Get().time().time;
  std::erase_if(points_, [&](const Point& p) { return now - p.time > static_cast<double>(time_); });
  if (!emitting_) { return; }
  const glm::vec3 pos = transform().position();
  // Standing still lays no new point; the newest one is refreshed so the trail fades behind.
  if (!points_.empty() && points_.back().position == pos) {
    points_.back().time = now;
    return;
  }
  points_.push_back({pos, now});
}

Bounds TrailRenderer::bounds() const {
  if (points_.empty()) { return Renderer::bounds(); }
  Bounds b{points_.front().position, glm::vec3(0.0F)};
  for (const Point& p : points_) { b.Encapsulate(p.position); }
  const float half = std::max(start_width_, end_width_) * 0.5F;
  b.extents += glm::vec3(half);
  return b;
}

}  // namespace eng
