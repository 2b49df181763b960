// Text field layout and template expansion. The field re-measures whenever text, variables
// or format change, so autosize and alignment always match what is shown.
#include "engine/ui/ui_text_field.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/ui/text_measurer.h"
#include "engine/ui/ui_config.h"

namespace eng::ui {

namespace {

// The cast matters: isalnum is undefined for negative values, which bytes of non-ASCII text become
// where char is signed.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

}  // namespace

// Each pass copies the plain text up to the next brace, then tries to read a variable there. A
// failed try emits only the brace and resumes one character later, so "{{a}" with a = 1 becomes
// "{1". Since out is cleared first, text must not be a view into it.
void ExpandTemplateInto(std::string_view text, const TemplateVars& vars, std::string& out) {
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('{', i);
    if (open == std::string_view::npos) {
      out.append(text, i);
      break;
    }
    out.append(text, i, open - i);
    i = open;
    size_t j = i + 1;
    while (j < text.size() && IsNameChar(text[j])) { ++j; }
    const std::string_view name = text.substr(i + 1, j - i - 1);
    if (name.empty() || j >= text.size()) {
      out.push_back(text[i++]);
      continue;
    }
    if (text[j] == '}') {
      auto it = vars.find(name);
      if (it == vars.end()) {
        out.push_back(text[i++]);  // {name} without a value is plain text
        continue;
      }
      // Scanning resumes after the closing brace in the source text, so braces inside a value are
      // never expanded in turn.
      out += it->second;
      i = j + 1;
      continue;
    }
    if (text[j] == '=') {
      // The first closing brace ends the default, so a default can't contain one.
      const size_t close = text.find('}', j + 1);
      if (close == std::string_view::npos) {
        out.push_back(text[i++]);
        continue;
      }
      auto it = vars.find(name);
      if (it != vars.end()) {
        out += it->second;
      } else {
        // In "Lv {n=1}" j is 5 and close is 7, so one character, "1", is copied. "{n=}" yields
        // nothing.
        out.append(text, j + 1, close - j - 1);
      }
      i = close + 1;
      continue;
    }
    out.push_back(text[i++]);
  }
}

std::string ExpandTemplate(std::string_view text, const TemplateVars& vars) {
  std::string out;
  out.reserve(text.size());
  ExpandTemplateInto(text, vars, out);
  return out;
}

UITextField::UITextField() { Refresh(); }

void UITextField::SetText(std::string_view text) {
  text_.assign(text);
  Refresh();
}

// Only the pending map changes here. Several calls can be chained and then cost a single layout in
// FlushVars; until then a SetText still expands with the older flushed values.
UITextField& UITextField::SetVar(const std::string& name, std::string value) {
  vars_[name] = std::move(value);
  return *this;
}

void UITextField::FlushVars() {
  flushed_vars_ = vars_;
  Refresh();
}

void UITextField::SetFont(std::string font) {
  font_ = std::move(font);
  Refresh();
}

void UITextField::SetFontSize(float size) {
  // A rejected size leaves the previous one in force, so NaN, infinity or zero never reaches the
  // measurer.
  if (!std::isfinite(size) || size <= 0.0F) { return; }
  font_size_ = size;
  Refresh();
}

void UITextField::SetLetterSpacing(float spacing) {
  if (!std::isfinite(spacing)) { return; }
  letter_spacing_ = spacing;
  Refresh();
}

void UITextField::SetLeading(float leading) {
  if (!std::isfinite(leading)) { return; }
  leading_ = leading;
  Refresh();
}

// No Refresh here: the outline isn't part of the measured size, so changing it moves nothing.
void UITextField::SetStroke(float width, const Color& color) {
  if (!std::isfinite(width)) { return; }
  stroke_ = std::max(width, 0.0F);
  stroke_color_ = color;
}

void UITextField::SetShadow(Vec2 offset, const Color& color) {
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) { return; }
  shadow_offset_ = offset;
  shadow_color_ = color;
}

void UITextField::SetAutoSize(AutoSizeType type) {
  auto_size_ = type;
  Refresh();
}

// The order matters: the text is expanded before it is measured, and measured before the field
// takes its size. Every setter that affects the measurement has to end here.
void UITextField::Refresh() {
  ExpandTemplateInto(text_, flushed_vars_, display_text_);
  const std::string& font = font_.empty() ? UIConfig::defaultFont : font_;
  const TextSize measured = TextMeasurer::Measure(font, font_size_, display_text_, letter_spacing_, leading_);
  text_size_ = {measured.width, measured.height};
  if (auto_size_ == AutoSizeType::Both) {
    // Rounding up keeps the field at least as large as its text: a width of 40.2 gives 41, while
    // text_size_ keeps 40.2.
    SetSize(std::ceil(text_size_.x), std::ceil(text_size_.y));
  } else if (auto_size_ == AutoSizeType::Height) {
    SetHeight(std::ceil(text_size_.y));
  }
}

// Text larger than the field gives a negative offset: a width of 100 and centred text of 120 give
// x = -10, an equal overhang on both sides.
Vec2 UITextField::TextOffset() const {
  float x = 0.0F;
  float y = 0.0F;
  if (align_ == AlignType::Center) { x = (width() - text_size_.x) * 0.5F; }
  if (align_ == AlignType::Right) { x = width() - text_size_.x; }
  if (valign_ == VertAlignType::Middle) { y = (height() - text_size_.y) * 0.5F; }
  if (valign_ == VertAlignType::Bottom) { y = height() - text_size_.y; }
  return {x, y};
}

}  // namespace eng::ui
