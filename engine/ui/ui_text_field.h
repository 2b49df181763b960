// A text field: text in a font, size, colour and alignment, measured with the font's real
// advances so it can size itself (auto-size) and place its lines (alignment). The text may
// hold template variables written {name=default}; SetVar stores values and FlushVars shows
// them (a variable without a value shows its default). Setting a text reuses the field's
// buffers, so a recycled field (a list row) that is given new lines allocates nothing once its
// buffers have grown to the longest line.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/ui/ui_object.h"

namespace eng::ui {

// Variable name -> value; looked up by string_view, so expanding a text builds no key strings.
using TemplateVars = std::map<std::string, std::string, std::less<>>;

class UITextField : public UIObject {
 public:
  UITextField();

  // The text as set, template variables unexpanded.
  const std::string& text() const { return text_; }
  // Copied into the field's own buffer (its capacity is kept from one text to the next).
  void SetText(std::string_view text);
  // The text as shown: variables expanded with the values flushed so far.
  const std::string& displayText() const { return display_text_; }

  // [SECTION] template variables
  UITextField& SetVar(const std::string& name, std::string value);
  void FlushVars();
  const TemplateVars& templateVars() const { return vars_; }

  // [SECTION] format; the font name "" means UIConfig::defaultFont
  const std::string& font() const { return font_; }
  void SetFont(std::string font);
  float fontSize() const { return font_size_; }
  void SetFontSize(float size);
  Color color() const override { return color_; }
  void SetColor(const Color& color) override { color_ = color; }
  AlignType align() const { return align_; }
  void SetAlign(AlignType align) { align_ = align; }
  VertAlignType verticalAlign() const { return valign_; }
  void SetVerticalAlign(VertAlignType align) { valign_ = align; }
  float letterSpacing() const { return letter_spacing_; }
  void SetLetterSpacing(float spacing);
  float leading() const { return leading_; }
  void SetLeading(float leading);
  // An outline of this width (field units, 0 = none) and a drop shadow at this offset (zero =
  // none), both drawn under the text; they keep text readable over a busy scene.
  float stroke() const { return stroke_; }
  Color strokeColor() const { return stroke_color_; }
  void SetStroke(float width, const Color& color);
  Vec2 shadowOffset() const { return shadow_offset_; }
  Color shadowColor() const { return shadow_color_; }
  void SetShadow(Vec2 offset, const Color& color);
  // Both: the field takes the text's size; Height: only its height; None: fixed.
  AutoSizeType autoSize() const { return auto_size_; }
  void SetAutoSize(AutoSizeType type);

  // [SECTION] measured layout, in the field's units
  float textWidth() const { return text_size_.x; }
  float textHeight() const { return text_size_.y; }
  // Top-left of the text block inside the field after alignment.
  Vec2 TextOffset() const;

 private:
  void Refresh();

  std::string text_;
  std::string display_text_;
  TemplateVars vars_;
  TemplateVars flushed_vars_;
  std::string font_;
  float font_size_ = 12.0F;
  Color color_ = Color::Black();
  AlignType align_ = AlignType::Left;
  VertAlignType valign_ = VertAlignType::Top;
  float letter_spacing_ = 0.0F;
  float leading_ = 3.0F;
  float stroke_ = 0.0F;
  Color stroke_color_ = Color::Black();
  Vec2 shadow_offset_{0.0F, 0.0F};
  Color shadow_color_ = Color::Black();
  AutoSizeType auto_size_ = AutoSizeType::Both;
  Vec2 text_size_{0.0F, 0.0F};
};

// Expands {name=default} (and {name} when name has a value) in text; other braces stay.
std::string ExpandTemplate(std::string_view text, const TemplateVars& vars);
// The same into out, which is cleared first and keeps its capacity.
void ExpandTemplateInto(std::string_view text, const TemplateVars& vars, std::string& out);

}  // namespace eng::ui
