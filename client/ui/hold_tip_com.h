// The hold tip's own component: a dark rounded-looking box whose "title" text shows the tip,
// sized to the text plus a margin. Never touchable, so it never steals the held touch.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/ui_component.h"
#include "engine/ui/ui_graph.h"
#include "engine/ui/ui_text_field.h"

namespace game {

class HoldTipCom : public eng::ui::UIComponent {
 public:
  static constexpr float kPadding = 12.0F;
  static std::shared_ptr<HoldTipCom> CreateInstance();

  // Shows text and re-sizes the box around it.
  void SetText(const std::string& text);
  std::string text() const { return title_ ? title_->text() : std::string(); }

 private:
  std::shared_ptr<eng::ui::UIGraph> bg_;
  std::shared_ptr<eng::ui::UITextField> title_;
};

}  // namespace game
