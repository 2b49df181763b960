// A graph: a plain shape drawn by the renderer, here a rectangle with a line width, a line
// colour and a fill colour (modal blockers, backgrounds, touch areas).
#pragma once

#include "engine/ui/ui_object.h"

namespace eng::ui {

class UIGraph : public UIObject {
 public:
  // Sizes the graph and sets its rectangle's look.
  void DrawRect(float width, float height, float line_size, const Color& line_color,
                const Color& fill_color) {
    SetSize(width, height);
    line_size_ = line_size < 0.0F ? 0.0F : line_size;
    line_color_ = line_color;
    fill_color_ = fill_color;
    has_shape_ = true;
  }
  bool hasShape() const { return has_shape_; }
  float lineSize() const { return line_size_; }
  Color lineColor() const { return line_color_; }
  Color fillColor() const { return fill_color_; }
  Color color() const override { return fill_color_; }
  void SetColor(const Color& color) override { fill_color_ = color; }

 private:
  bool has_shape_ = false;
  float line_size_ = 0.0F;
  Color line_color_ = Color::Black();
  Color fill_color_ = Color::White();
};

}  // namespace eng::ui
