// The UI layer module: owns the GameView (the seven layers), the two shared modal blockers and
// one instance of each full-screen view, and places popups and alerts for the popup managers
// (IPopupHelper). GAME_VIEW_LOCK / GAME_VIEW_UNLOCK lock and unlock all UI touches.
#pragma once

#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

#include "client/core/singleton.h"
#include "client/diagnostics/type_name.h"
#include "client/ui/game_view.h"
#include "client/ui/i_popup_helper.h"
#include "client/ui/i_view.h"

namespace game {

class ModalBlocker;

class ViewManager : public Singleton<ViewManager>, public IPopupHelper {
 public:
  ViewManager();
  ~ViewManager() override;
  void OnCreate() override;

  void AddBg(const eng::ui::UIObjectPtr& ui) { gameView->AddBg(ui); }
  void RemBg(const eng::ui::UIObjectPtr& ui) { gameView->RemBg(ui); }
  void AddFace(const eng::ui::UIObjectPtr& ui) { gameView->AddFace(ui); }
  void RemFace(const eng::ui::UIObjectPtr& ui) { gameView->RemFace(ui); }
  void AddConnectingTip(const eng::ui::UIObjectPtr& ui) { gameView->AddConnectingTip(ui); }
  void RemConnectingTip(const eng::ui::UIObjectPtr& ui) { gameView->RemConnectingTip(ui); }

  // A new T (default constructor) kept as the one view of its type, replacing an earlier one.
  template <class T>
  T* CreateView() {
    auto view = std::make_unique<T>();
    T* raw = view.get();
    viewInstances[std::type_index(typeid(T))] = std::move(view);
    return raw;
  }
  // The view of type T; asking for a type never created is a programming error (logic_error).
  template <class T>
  T* GetView() const {
    auto it = viewInstances.find(std::type_index(typeid(T)));
    if (it == viewInstances.end()) {
      throw std::logic_error("ViewManager::GetView: no view of type " + ReadableTypeName(typeid(T)) +
                             " was created");
    }
    return static_cast<T*>(it->second.get());
  }

  // [SECTION] IPopupHelper
  IPopup* ModalBlocker() const override;
  IPopup* ModalBlockerAlert() const override;
  void AddChildAt(IPopup* popup, int index) override;
  void AddPopup(IPopup* popup) override;
  void RemovePopup(IPopup* popup) override;
  void ShowPopup(IPopup* popup) override;
  void HidePopup(IPopup* popup) override;
  void AddAlert(IPopup* popup) override;
  void AddAlertAt(IPopup* popup, int index) override;
  void RemoveAlert(IPopup* popup) override;
  void ShowAlert(IPopup* popup) override;
  void HideAlert(IPopup* popup) override;

  // The broadcast layer for hints, tips and hold tips.
  IHoldTipContainer* HoldTipContainer() const { return gameView.get(); }

  std::unique_ptr<GameView> gameView;
  std::unordered_map<std::type_index, std::unique_ptr<IView>> viewInstances;

 private:
  void OnLock();
  void OnUnlock();
  std::unique_ptr<game::ModalBlocker> _modalViewer;
  std::unique_ptr<game::ModalBlocker> _modalViewerAlert;
};

}  // namespace game
