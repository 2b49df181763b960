// Hold tip component.
#include "client/ui/hold_tip_com.h"

namespace game {

// Assembles a box and a text into an untouchable tip, with the box added first so that it lies
// behind the text, and finishes with an empty SetText, which needs both children, to give the box
// its first size.
std::shared_ptr<HoldTipCom> HoldTipCom::CreateInstance() {
  auto com = std::make_shared<HoldTipCom>();
  com->SetName("HoldTip");
  com->SetTouchable(false);
  com->bg_ = std::make_shared<eng::ui::UIGraph>();
  com->bg_->SetName("bg");
  com->title_ = std::make_shared<eng::ui::UITextField>();
  com->title_->SetName("title");
  com->title_->SetFontSize(24.0F);
  com->title_->SetColor(eng::ui::Color::White());
  com->title_->SetAutoSize(eng::ui::AutoSizeType::Both);
  com->title_->SetXY(kPadding, kPadding);
  com->AddChild(com->bg_);
  com->AddChild(com->title_);
  com->FinishConstruct();
  com->SetText("");
  return com;
}

void HoldTipCom::SetText(const std::string& text) {
  title_->SetText(text);
  // The title sizes itself to its text, so it is measured after the text is set. A 100 by 30 title
  // gives a 124 by 54 box, with 12 on each side.
  const float w = title_->width() + 2.0F * kPadding;
  const float h = title_->height() + 2.0F * kPadding;
  bg_->DrawRect(w, h, 1.0F, eng::ui::Color{0.8F, 0.8F, 0.8F, 1.0F}, eng::ui::Color{0.1F, 0.1F, 0.12F, 0.9F});
  SetSize(w, h);
}

}  // namespace game
