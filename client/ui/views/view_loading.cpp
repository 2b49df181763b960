// The loading page: progress bar and failure text.
#include "client/ui/views/view_loading.h"

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "engine/ui/ui_text_field.h"

namespace game {

// Listens for loading messages from Show until Hide and turns them into bar progress and tip text.
// The handlers are removed here as well, so a page destroyed while shown leaves no registration
// pointing at it.
ViewLoading::~ViewLoading() {
  MsgCenter::R(TypeMsgIds::LOADING_UI_UPDATE, this);
  MsgCenter::R(TypeMsgIds::LOADING_UI_UPDATE_TXT, this);
}

void ViewLoading::InitViewLoading() { CreateUI(); }

void ViewLoading::Show() {
  AbsView<UI_ViewLoading>::Show();
  // Removed first, so a second show without a hide does not observe twice.
  MsgCenter::R(TypeMsgIds::LOADING_UI_UPDATE, this);
  MsgCenter::R(TypeMsgIds::LOADING_UI_UPDATE_TXT, this);
  MsgCenter::A(TypeMsgIds::LOADING_UI_UPDATE, this, this, &ViewLoading::OnLoadingUpdate, "OnLoadingUpdate");
  MsgCenter::A(TypeMsgIds::LOADING_UI_UPDATE_TXT, this, this, &ViewLoading::OnLoadingUpdateTxt,
               "OnLoadingUpdateTxt");
  // Show may run before InitViewLoading has made the component; the handlers are then registered
  // all the same, and updates are ignored until it exists.
  if (_ui) { _ui->SetVisible(true); }
  shown_ = true;
}

void ViewLoading::Hide() {
  AbsView<UI_ViewLoading>::Hide();
  MsgCenter::R(TypeMsgIds::LOADING_UI_UPDATE, this);
  MsgCenter::R(TypeMsgIds::LOADING_UI_UPDATE_TXT, this);
  Clear();
  if (_ui) { _ui->SetVisible(false); }
  shown_ = false;
}

void ViewLoading::OnLoadingUpdate(const VOLoadingUpdateInfo& info) {
  if (!_ui) { return; }
  if (_ui->b_prg_load != nullptr) { _ui->b_prg_load->SetValue(info.percent); }
  if (info.showContent) {
    if (auto* tip = _ui->GetChild<eng::ui::UITextField>(kTipTextName)) { tip->SetText(info.content); }
  }
  // A failure's text is shown even when showContent is false. errorText_ keeps it through later
  // successful updates and through Hide, until another failure overwrites it.
  if (!info.isError) { return; }
  errorText_ = info.content;
  if (auto* tip = _ui->GetChild<eng::ui::UITextField>(kTipTextName)) { tip->SetText(info.content); }
}

}  // namespace game
