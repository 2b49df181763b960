// The alert panel every alert function opens: shows the content's title and text and one
// button per bit of its mask (Yes, No, Comfirm, Cancel, in that order, spread over one row);
// a click hands that button's bit to the content once. The component is the "PanelAlert"
// item of the "Common" package when it is loaded (parts b_txt_title, b_txt_content and
// b_btn_yes / b_btn_no / b_btn_comfirm / b_btn_cancel; missing buttons are added), else a
// plain panel built here.
#pragma once

#include <any>
#include <array>

#include "client/ui/abs_popup.h"
#include "engine/ui/ui_button.h"

namespace game {

class PanelAlert : public AbsPopupAlert {
 public:
  static constexpr std::array<TypeAlertBtn, 4> kButtons{TypeAlertBtn::Yes, TypeAlertBtn::No,
                                                        TypeAlertBtn::Comfirm, TypeAlertBtn::Cancel};
  PanelAlert();
  void OnPopup(const std::any& param) override;
  void OnPopdown() override;

  // The button of one bit (always present; hidden when the mask lacks the bit).
  eng::ui::UIButton* Button(TypeAlertBtn type) const;
  eng::ui::UIObject* titleText() const { return title_.get(); }
  eng::ui::UIObject* contentText() const { return content_text_.get(); }
  IPopupAlertContent* content() const { return content_; }

  static const char* ButtonName(TypeAlertBtn type);
  static const char* ButtonTitle(TypeAlertBtn type);

 private:
  void BuildDefault();
  void OnButton(TypeAlertBtn type);
  eng::ui::UIObjectPtr title_;
  eng::ui::UIObjectPtr content_text_;
  std::array<std::shared_ptr<eng::ui::UIButton>, 4> buttons_;
  IPopupAlertContent* content_ = nullptr;
};

}  // namespace game
