// An image: one sprite of a package atlas, tinted by a colour. Images take touches like any
// object, so a plain image can act as a button through its click event.
#pragma once

#include "engine/ui/texture.h"
#include "engine/ui/ui_object.h"

namespace eng::ui {

class UIImage : public UIObject {
 public:
  const Sprite& sprite() const { return sprite_; }
  void SetSprite(Sprite sprite) { sprite_ = std::move(sprite); }
  Color color() const override { return color_; }
  void SetColor(const Color& color) override { color_ = color; }

 private:
  Sprite sprite_;
  Color color_ = Color::White();
};

}  // namespace eng::ui
