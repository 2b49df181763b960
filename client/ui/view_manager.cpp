// View manager: layers, blockers, view instances and popup placement.
#include "client/ui/view_manager.h"

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/ui/modal_blocker.h"

namespace game {

// Places popups and alerts by handing their components to gameView, and passes lock messages on to
// it. OnCreate has to run before any placement, because gameView is empty until then. Adding and
// removing change what a layer holds, while showing and hiding only switch visibility, so a hidden
// popup stays in its layer. A null popup, or one without a component, is ignored throughout.
ViewManager::ViewManager() = default;

ViewManager::~ViewManager() {
  // The handlers go first, since OnLock and OnUnlock use gameView unchecked; gameView goes last,
  // so views and blockers are destroyed while the layers still exist.
  MsgCenter::R(TypeMsgIds::GAME_VIEW_LOCK, this);
  MsgCenter::R(TypeMsgIds::GAME_VIEW_UNLOCK, this);
  viewInstances.clear();
  _modalViewer.reset();
  _modalViewerAlert.reset();
  gameView.reset();
}

void ViewManager::OnCreate() {
  Singleton<ViewManager>::OnCreate();
  viewInstances.clear();
  gameView = std::make_unique<GameView>();
  // The game:: prefix is needed because the member function ModalBlocker hides the class name in
  // this scope.
  _modalViewer = AbsPopup::Create<game::ModalBlocker>();
  _modalViewerAlert = AbsPopup::Create<game::ModalBlocker>();
  // Registered only once gameView exists, so a lock message cannot meet an empty pointer.
  MsgCenter::A(TypeMsgIds::GAME_VIEW_LOCK, this, this, &ViewManager::OnLock, "OnLock");
  MsgCenter::A(TypeMsgIds::GAME_VIEW_UNLOCK, this, this, &ViewManager::OnUnlock, "OnUnlock");
}

void ViewManager::OnLock() { gameView->Lock(); }
void ViewManager::OnUnlock() { gameView->Unlock(); }

IPopup* ViewManager::ModalBlocker() const { return _modalViewer.get(); }
IPopup* ViewManager::ModalBlockerAlert() const { return _modalViewerAlert.get(); }

void ViewManager::AddChildAt(IPopup* popup, int index) {
  if (popup != nullptr && popup->Com()) { gameView->AddPanel(popup->Com(), index); }
}
void ViewManager::AddPopup(IPopup* popup) {
  if (popup != nullptr && popup->Com()) { gameView->AddPanel(popup->Com()); }
}
void ViewManager::RemovePopup(IPopup* popup) {
  if (popup != nullptr && popup->Com()) { gameView->RemPanel(popup->Com()); }
}
void ViewManager::ShowPopup(IPopup* popup) {
  if (popup != nullptr && popup->Com()) { popup->Com()->SetVisible(true); }
}
void ViewManager::HidePopup(IPopup* popup) {
  if (popup != nullptr && popup->Com()) { popup->Com()->SetVisible(false); }
}
void ViewManager::AddAlert(IPopup* popup) {
  if (popup != nullptr && popup->Com()) { gameView->AddAlert(popup->Com()); }
}
void ViewManager::AddAlertAt(IPopup* popup, int index) {
  if (popup != nullptr && popup->Com()) { gameView->AddAlert(popup->Com(), index); }
}
void ViewManager::RemoveAlert(IPopup* popup) {
  if (popup != nullptr && popup->Com()) { gameView->RemAlert(popup->Com()); }
}
// Visibility belongs to the component and not to its layer, so alerts can share the popup code.
void ViewManager::ShowAlert(IPopup* popup) { ShowPopup(popup); }
void ViewManager::HideAlert(IPopup* popup) { HidePopup(popup); }

}  // namespace game
