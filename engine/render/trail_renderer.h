// A trail behind a moving object: how long a point lives, the width and colour from head to
// tail, and the points themselves (recorded after each frame's movement while emitting). The
// desktop backend draws the strip; headless runs keep the points so the state is visible.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/color.h"
#include "engine/render/renderer.h"

namespace eng {

class TrailRenderer : public Renderer {
 public:
  struct Point {
    glm::vec3 position;
    double time;  // game time it was laid down
  };

  float time() const { return time_; }  // seconds a point lives; negative values read as 0
  void SetTime(float seconds) { time_ = seconds > 0.0F ? seconds : 0.0F; }
  float startWidth() const { return start_width_; }
  void SetStartWidth(float w) { start_width_ = w; }
  float endWidth() const { return end_width_; }
  void SetEndWidth(float w) { end_width_ = w; }
  const Color& startColor() const { return start_color_; }
  void SetStartColor(const Color& c) { start_color_ = c; }
  const Color& endColor() const { return end_color_; }
  void SetEndColor(const Color& c) { end_color_ = c; }
  // While false no new points are laid; the old ones still fade.
  bool emitting() const { return emitting_; }
  void SetEmitting(bool value) { emitting_ = value; }

  // Oldest first.
  const std::vector<Point>& points() const { return points_; }
  int positionCount() const { return static_cast<int>(points_.size()); }
  // Drops every point (an object taken from a pool starts a fresh trail).
  void Clear() { points_.clear(); }

  Bounds bounds() const override;
  void LateUpdate() override;
  // A trail switched off does not keep the old path to join it to the new one.
  void OnDisable() override { Clear(); }

 protected:
  void ReadRendererProperties(const PropertyReader& props) override;

 private:
  float time_ = 5.0F;
  float start_width_ = 1.0F;
  float end_width_ = 1.0F;
  Color start_color_ = Color::White();
  Color end_color_ = Color::White();
  bool emitting_ = true;
  std::vector<Point> points_;
};

}  // namespace eng
