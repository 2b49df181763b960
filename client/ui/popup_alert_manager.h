// The stack of open alerts in the alert layer (above every popup), driven by ALERT_OPEN and
// ALERT_CLOS. An alert opened while the one instance of its class is already open waits in a
// queue and is shown when that one closes: dropping it would lose its content (never given
// back, its callback never run, and a task waiting on it would wait for ever).
#pragma once

#include <deque>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "client/core/singleton.h"
#include "client/ui/i_popup.h"
#include "client/ui/i_popup_helper.h"

namespace game {

class PopupAlertManager : public Singleton<PopupAlertManager> {
 public:
  ~PopupAlertManager() override;
  // Keeps the helper and registers the message handlers; a second call logs an error.
  void Init(IPopupHelper* helper);

  // content is not owned (alert contents come from their own pool).
  void OnAlertOpen(const PopupClass& alertCls, IPopupAlertContent* alertContent);
  // Closes the top alert, brings back the one beneath it, then shows a queued alert whose
  // class is free again.
  void RemovePopup();
  // Closes every alert and drops the queue.
  void RemoveAll();

  IPopup* GetInstance(const PopupClass& alertCls) const;
  std::size_t PendingCount() const { return pending_.size(); }

  std::vector<IPopup*> popupAlertStack;  // bottom first
  IPopup* popupAlertCurent = nullptr;
  std::unordered_map<std::type_index, std::unique_ptr<IPopup>> dictPopupAlertInsts;
  IPopupAnimate* popupAnimateCurrent = nullptr;
  IPopupHelper* popupHelper = nullptr;

 private:
  struct Pending {
    PopupClass cls;
    IPopupAlertContent* content;
  };
  bool IsOpen(IPopup* alert) const;
  void ShowPending();
  bool inited_ = false;
  std::deque<Pending> pending_;
};

}  // namespace game
