// The lobby page: the start button.
#include "client/ui/views/view_lobby.h"

#include "client/battle/scene/scenes_manager.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/player/proxy_player.h"
#include "client/ui/global_helper.h"
#include "engine/core/game_object.h"
#include "engine/rx/disposable.h"

namespace game {

ViewLobby::ViewLobby() { CreateUI(); }

ViewLobby::~ViewLobby() {
  if (bound_) { *bound_ = false; }
}

void ViewLobby::BindUI() {
  if (!_ui || _ui->b_btn_start == nullptr) {
    LogW::Error("ViewLobby: the lobby page has no start button (b_btn_start)");
    return;
  }
  auto bound = std::make_shared<bool>(true);
  bound_ = bound;
  // A save that could not be read was replaced by a new record: say so once, and where the old
  // file is kept, so the player is not left wondering where the progress went.
  if (ProxyPlayer::HasInstance()) {
    if (const std::string notice = ProxyPlayer::Inst()->TakeResetNotice(); !notice.empty()) {
      GlobalHelper::Hint(notice);
    }
  }
  auto token = _ui->b_btn_start->OnClick([this] { OnBtnStart(); });
  std::weak_ptr<eng::ui::UIObject> weak = _ui->b_btn_start->shared_from_this();
  listDisposes.push_back(eng::rx::MakeDisposable([weak, token, bound] {
    *bound = false;
    if (auto b = weak.lock()) { b->onClick.Disconnect(token); }
  }));
}

eng::GameObject* ViewLobby::ViewObject() {
  if (object_ == nullptr) {
    object_ = eng::GameObject::Create("[ViewLobby]");
    eng::GameObject::DontDestroyOnLoad(object_);
  }
  return object_;
}

void ViewLobby::OnBtnStart() {
  std::weak_ptr<bool> bound = bound_;
  ScenesManager::Inst()->LoadScene([bound] {
    auto live = bound.lock();
    if (!live || !*live) { return; }
    MsgCenter::N(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE);
  });
}

}  // namespace game
