// A label: a component with a title (its child "title", a text field or a nested label) and
// an icon (its child "icon", a loader). Buttons build on it.
#pragma once

#include <string>

#include "engine/ui/ui_component.h"

namespace eng::ui {

class UITextField;

class UILabel : public UIComponent {
 public:
  // The title shown by the "title" child (kept here when there is none).
  std::string title() const;
  void SetTitle(std::string title);
  // The icon URL given to the "icon" child loader.
  const std::string& icon() const { return icon_; }
  void SetIcon(std::string url);
  // The text field that shows the title, through nested labels; null when there is none.
  UITextField* GetTextField() const;
  Color titleColor() const;
  void SetTitleColor(const Color& color);
  void SetTitleFontSize(float size);
  Color color() const override { return titleColor(); }
  void SetColor(const Color& color) override { SetTitleColor(color); }

 private:
  std::string title_;
  std::string icon_;
};

}  // namespace eng::ui
