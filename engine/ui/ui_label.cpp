// Label title and icon, forwarded to the named children.
#include "engine/ui/ui_label.h"

#include "engine/ui/ui_loader.h"
#include "engine/ui/ui_text_field.h"

namespace eng::ui {

// The child is asked first, so text set directly on the field is reported too. A "title" child of
// another kind fails both casts and falls back to title_.
std::string UILabel::title() const {
  if (auto* field = GetChild<UITextField>("title")) { return field->text(); }
  if (auto* label = GetChild<UILabel>("title")) { return label->title(); }
  return title_;
}

void UILabel::SetTitle(std::string title) {
  // Stored before forwarding, so a label without a title child still returns it from title().
  title_ = std::move(title);
  if (auto* field = GetChild<UITextField>("title")) {
    field->SetText(title_);
  } else if (auto* label = GetChild<UILabel>("title")) {
    label->SetTitle(title_);
  }
}

// icon() returns this stored URL and does not ask the child, so a URL set directly on the loader
// is not seen there.
void UILabel::SetIcon(std::string url) {
  icon_ = std::move(url);
  if (auto* loader = GetChild<UILoader>("icon")) {
    loader->SetUrl(icon_);
  } else if (auto* label = GetChild<UILabel>("icon")) {
    label->SetIcon(icon_);
  }
}

// Recurses through nested labels until one holds a text field; the colour and font size setters do
// nothing when it returns null.
UITextField* UILabel::GetTextField() const {
  if (auto* field = GetChild<UITextField>("title")) { return field; }
  if (auto* label = GetChild<UILabel>("title")) { return label->GetTextField(); }
  return nullptr;
}

Color UILabel::titleColor() const {
  const UITextField* field = GetTextField();
  return field != nullptr ? field->color() : Color::Black();
}

void UILabel::SetTitleColor(const Color& color) {
  if (UITextField* field = GetTextField()) { field->SetColor(color); }
}

void UILabel::SetTitleFontSize(float size) {
  if (UITextField* field = GetTextField()) { field->SetFontSize(size); }
}

}  // namespace eng::ui
