// Alert panel: texts and the button row.
#include "client/ui/panel_alert.h"

#include <string>
#include <vector>

#include "client/diagnostics/log_w.h"
#include "client/resources/type_ui_package.h"
#include "engine/ui/ui_graph.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_text_field.h"

namespace game {

namespace {

// Builds or adopts the alert component once, in the constructor, and refills it on each opening.
// The constructor leaves a button in place for every entry of kButtons, so later code can use
// buttons_ without null checks. OnPopup takes the content out of the std::any, writes its texts,
// shows the buttons its mask asks for and spaces them out. A click goes through OnButton to the
// content, and both OnButton and OnPopdown forget the content pointer, which this panel does not
// own.
constexpr float kPanelWidth = 520.0F;
constexpr float kPanelHeight = 320.0F;
constexpr float kButtonWidth = 140.0F;
constexpr float kButtonHeight = 64.0F;
constexpr float kButtonBottomGap = 24.0F;

// Takes either a text field or a label, so a packaged panel may use both kinds. A null pointer
// fails both casts and leaves nothing to do.
void SetTextOf(eng::ui::UIObject* obj, const std::string& text) {
  if (auto* field = dynamic_cast<eng::ui::UITextField*>(obj)) {
    field->SetText(text);
  } else if (auto* label = dynamic_cast<eng::ui::UILabel*>(obj)) {
    label->SetTitle(text);
  }
}

std::shared_ptr<eng::ui::UITextField> MakeText(const char* name, float x, float y, float w, float h,
                                               float size) {
  auto text = std::make_shared<eng::ui::UITextField>();
  text->SetName(name);
  // Auto-size is switched off so that the box keeps the given width and height, which the centring
  // below relies on.
  text->SetAutoSize(eng::ui::AutoSizeType::None);
  text->SetXY(x, y);
  text->SetSize(w, h);
  text->SetFontSize(size);
  text->SetAlign(eng::ui::AlignType::Center);
  text->SetVerticalAlign(eng::ui::VertAlignType::Middle);
  text->SetColor(eng::ui::Color::White());
  text->SetTouchable(false);
  return text;
}

std::shared_ptr<eng::ui::UIButton> MakeButton(TypeAlertBtn type) {
  auto button = std::make_shared<eng::ui::UIButton>();
  button->SetName(PanelAlert::ButtonName(type));
  button->SetSize(kButtonWidth, kButtonHeight);
  auto bg = std::make_shared<eng::ui::UIGraph>();
  bg->SetName("bg");
  bg->DrawRect(kButtonWidth, kButtonHeight, 2.0F, eng::ui::Color{0.1F, 0.2F, 0.3F, 1.0F},
               eng::ui::Color{0.2F, 0.5F, 0.8F, 1.0F});
  button->AddChild(bg);
  button->AddChild(MakeText("title", 0.0F, 0.0F, kButtonWidth, kButtonHeight, 28.0F));
  button->FinishConstruct();
  button->SetTitle(PanelAlert::ButtonTitle(type));
  return button;
}

}  // namespace

// The names serve as lookup keys too: the constructor searches a packaged panel for them and gives
// the same names to the buttons it makes itself.
const char* PanelAlert::ButtonName(TypeAlertBtn type) {
  switch (type) {
    case TypeAlertBtn::Yes:
      return "b_btn_yes";
    case TypeAlertBtn::No:
      return "b_btn_no";
    case TypeAlertBtn::Comfirm:
      return "b_btn_comfirm";
    case TypeAlertBtn::Cancel:
      return "b_btn_cancel";
    case TypeAlertBtn::None:
      break;
  }
  return "";
}

const char* PanelAlert::ButtonTitle(TypeAlertBtn type) {
  switch (type) {
    case TypeAlertBtn::Yes:
      return "YES";
    case TypeAlertBtn::No:
      return "NO";
    case TypeAlertBtn::Comfirm:
      return "OK";
    case TypeAlertBtn::Cancel:
      return "CANCEL";
    case TypeAlertBtn::None:
      break;
  }
  return "";
}

PanelAlert::PanelAlert() {
  // A box centred in the alert layer, not a full-screen sheet (the blocker is that).
  _isFullScreen = false;
  // display stays null when the item is absent and also when the created object is not a
  // component; both cases end in BuildDefault.
  if (eng::ui::UIPackage::GetItemByURL("ui://Common/PanelAlert") != nullptr) {
    display = std::dynamic_pointer_cast<eng::ui::UIComponent>(
        eng::ui::UIPackage::CreateObject(std::string(TypeUiPackage::Common), "PanelAlert"));
  }
  if (display) {
    title_ = display->GetChildShared("b_txt_title");
    content_text_ = display->GetChildShared("b_txt_content");
  } else {
    BuildDefault();
  }
  // Needs a non-null display, which both branches above have provided by now.
  InitCommandBtnClose(display);
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    const TypeAlertBtn type = kButtons[i];
    // The result is null for a missing child and for a child that is not a button. BuildDefault
    // makes no buttons, so in the plain panel all of them come from MakeButton.
    auto button = std::dynamic_pointer_cast<eng::ui::UIButton>(display->GetChildShared(ButtonName(type)));
    if (!button) {
      button = MakeButton(type);
      // Only y is fixed here, 320 - 64 - 24 = 232 in the plain panel; x depends on which buttons
      // are shown and is set in OnPopup.
      button->SetY(display->height() - kButtonHeight - kButtonBottomGap);
      display->AddChild(button);
    }
    button->OnClick([this, type] { OnButton(type); });
    button->SetVisible(false);
    buttons_[i] = button;
  }
}

void PanelAlert::BuildDefault() {
  display = std::make_shared<eng::ui::UIComponent>();
  display->SetName("PanelAlert");
  display->SetSize(kPanelWidth, kPanelHeight);
  auto bg = std::make_shared<eng::ui::UIGraph>();
  bg->SetName("bg");
  bg->DrawRect(kPanelWidth, kPanelHeight, 2.0F, eng::ui::Color{0.6F, 0.7F, 0.8F, 1.0F},
               eng::ui::Color{0.12F, 0.16F, 0.22F, 1.0F});
  display->AddChild(bg);
  auto title = MakeText("b_txt_title", 20.0F, 16.0F, kPanelWidth - 40.0F, 48.0F, 34.0F);
  auto content = MakeText("b_txt_content", 30.0F, 72.0F, kPanelWidth - 60.0F, 136.0F, 26.0F);
  display->AddChild(title);
  display->AddChild(content);
  title_ = title;
  content_text_ = content;
}

eng::ui::UIButton* PanelAlert::Button(TypeAlertBtn type) const {
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    if (kButtons[i] == type) { return buttons_[i].get(); }
  }
  return nullptr;
}

void PanelAlert::OnPopup(const std::any& param) {
  AbsPopupAlert::OnPopup(param);
  // The pointer form of any_cast gives null on a mismatch instead of throwing. The stored type
  // must be exactly IPopupAlertContent*; a pointer to a derived class would not match.
  const auto* content = std::any_cast<IPopupAlertContent*>(&param);
  content_ = content != nullptr ? *content : nullptr;
  if (content_ == nullptr) {
    LogW::Error("PanelAlert: opened without an alert content (param of type {0})",
                ShortClassName(param.type()));
  }
  SetTextOf(title_.get(), content_ != nullptr ? content_->Title() : std::string());
  SetTextOf(content_text_.get(), content_ != nullptr ? content_->Content() : std::string());
  // Without a content the mask is 0, which hides every button.
  const int mask = content_ != nullptr ? content_->BtnMask() : 0;
  std::vector<eng::ui::UIButton*> shown;
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    const bool on = (mask & static_cast<int>(kButtons[i])) != 0;
    buttons_[i]->SetVisible(on);
    if (on) { shown.push_back(buttons_[i].get()); }
  }
  // Equal gaps between the shown buttons and the panel's sides.
  float total = 0.0F;
  for (auto* b : shown) { total += b->width(); }
  // Two buttons of 140 in a width of 520 give (520 - 280) / 3 = 80, so they start at x 80 and 300.
  // The + 1 also keeps the divisor above zero when no button is shown.
  const float gap = (display->width() - total) / static_cast<float>(shown.size() + 1);
  float x = gap;
  for (auto* b : shown) {
    b->SetX(x);
    x += b->width() + gap;
  }
}

// After this a click finds no content and is ignored.
void PanelAlert::OnPopdown() {
  content_ = nullptr;
  AbsPopupAlert::OnPopdown();
}

void PanelAlert::OnButton(TypeAlertBtn type) {
  // One answer per content: a second click before the panel closes is ignored.
  IPopupAlertContent* content = content_;
  if (content == nullptr) { return; }
  // Cleared before the call, because OnBtnClick may lead to a new OnPopup on this panel, and
  // clearing afterwards would wipe the new content.
  content_ = nullptr;
  content->OnBtnClick(type);
}

}  // namespace game
