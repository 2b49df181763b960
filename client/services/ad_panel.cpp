// The simulated ad's panel, built in code from toolkit parts.
#include "client/services/ad_panel.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/ui/ui_graph.h"
#include "engine/ui/ui_root.h"

namespace game {

namespace {

// Builds the whole panel once in the constructor, laid out from the UI root's size at that moment,
// and adds it to the root only when it is complete. Children go in from back to front, with the
// close button last so that it lies on top. Afterwards Update changes just the countdown text and
// the button's visibility, and the destructor takes the panel down.
constexpr float kCloseSize = 88.0F;
constexpr float kCloseMargin = 24.0F;

// Makes a text field with a fixed box and centred text, so changing the text does not move or
// resize it. It ignores touches, which lets a press on the close button's label reach the button.
std::shared_ptr<eng::ui::UITextField> MakeText(const char* name, float w, float h, float size,
                                               const eng::ui::Color& color) {
  auto text = std::make_shared<eng::ui::UITextField>();
  text->SetName(name);
  text->SetAutoSize(eng::ui::AutoSizeType::None);
  text->SetSize(w, h);
  text->SetFontSize(size);
  text->SetAlign(eng::ui::AlignType::Center);
  text->SetVerticalAlign(eng::ui::VertAlignType::Middle);
  text->SetColor(color);
  text->SetTouchable(false);
  return text;
}

}  // namespace

AdPanel::AdPanel(std::function<void()> on_close) {
  auto& root = eng::ui::UIRoot::Inst();
  const float w = root.width();
  const float h = root.height();
  view_ = std::make_shared<eng::ui::UIComponent>();
  view_->SetName(kName);
  view_->SetSize(w, h);
  // Keeps the panel covering the root when the root's size changes; the background follows the
  // panel in the same way.
  view_->AddRelation(&root, eng::ui::RelationType::Size);

  auto bg = std::make_shared<eng::ui::UIGraph>();
  bg->SetName("bg");
  bg->DrawRect(w, h, 0.0F, eng::ui::Color::Black(), eng::ui::Color{0.08F, 0.09F, 0.12F, 1.0F});
  bg->AddRelation(view_.get(), eng::ui::RelationType::Size);
  view_->AddChild(bg);

  // A framed "video" area in the middle, so the panel reads as a playing ad.
  auto frame = std::make_shared<eng::ui::UIGraph>();
  frame->SetName("video");
  frame->DrawRect(w * 0.8F, h * 0.4F, 4.0F, eng::ui::Color{0.9F, 0.75F, 0.2F, 1.0F},
                  eng::ui::Color{0.18F, 0.3F, 0.45F, 1.0F});
  // A tenth of the width stays free on each side of the 0.8 wide frame, which spans 0.3 to 0.7 of
  // the height.
  frame->SetXY(w * 0.1F, h * 0.3F);
  frame->SetTouchable(false);
  view_->AddChild(frame);

  auto title = MakeText("title", w, 120.0F, 96.0F, eng::ui::Color::White());
  title->SetText("Ad");
  // Centres the title on the frame: the middle lies at 0.3 + 0.2 of the height, less half the
  // title's 120. With h = 1000 it starts at 440 and ends at 560.
  title->SetXY(0.0F, h * 0.3F + h * 0.2F - 60.0F);
  view_->AddChild(title);

  countdown_ = MakeText("countdown", w, 80.0F, 56.0F, eng::ui::Color{0.9F, 0.75F, 0.2F, 1.0F});
  // Just below the frame, whose lower edge is at 0.7 of the height.
  countdown_->SetXY(0.0F, h * 0.72F);
  view_->AddChild(countdown_);

  close_ = std::make_shared<eng::ui::UIButton>();
  close_->SetName("b_btn_close");
  close_->SetSize(kCloseSize, kCloseSize);
  auto close_bg = std::make_shared<eng::ui::UIGraph>();
  close_bg->SetName("bg");
  close_bg->DrawRect(kCloseSize, kCloseSize, 3.0F, eng::ui::Color::White(),
                     eng::ui::Color{0.3F, 0.3F, 0.34F, 1.0F});
  close_->AddChild(close_bg);
  close_->AddChild(MakeText("title", kCloseSize, kCloseSize, 48.0F, eng::ui::Color::White()));
  close_->FinishConstruct();
  close_->SetTitle("X");
  // Top right corner: with w = 1080 the button starts at 968 and ends at 1056, 24 short of the
  // edge.
  close_->SetXY(w - kCloseSize - kCloseMargin, kCloseMargin);
  close_->SetVisible(false);
  // A click only runs on_close; the panel stays up until its owner destroys it.
  close_->OnClick(std::move(on_close));
  view_->AddChild(close_);

  root.AddChild(view_);
}

AdPanel::~AdPanel() {
  // The parent is null if the view was already taken off. view_ still owns the component after the
  // removal, so Dispose can follow.
  if (view_->parent() != nullptr) { view_->parent()->RemoveChild(view_.get()); }
  view_->Dispose();
}

void AdPanel::Update(double seconds_left, bool close_visible) {
  // Clamped first, then rounded up: 4.2 shows "5", 0.3 shows "1", and zero or a negative rest
  // shows "0".
  countdown_->SetText(std::to_string(static_cast<int>(std::ceil(std::max(0.0, seconds_left)))));
  close_->SetVisible(close_visible);
}

}  // namespace game
