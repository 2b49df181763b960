// The usual alert content: a title, a text, a button mask and a callback. Instances come from
// a process-wide pool and go back to it after a button click (after the callback ran and the
// alert was closed).
#pragma once

#include <functional>
#include <string>

#include "client/core/object_pool.h"
#include "client/ui/i_popup.h"

namespace game {

class AlertCommon : public IPopupAlertContent {
 public:
  using Callback = std::function<void(TypeAlertBtn)>;

  static AlertCommon* Create(std::string title, std::string content, Callback callback, int btnMask);
  // Mask 3: Yes and No.
  static AlertCommon* Create(std::string title, std::string content, Callback callback);
  void Reset(std::string title, std::string content, Callback callback, int btnMask);

  const std::string& Title() const override { return title; }
  const std::string& Content() const override { return content; }
  int BtnMask() const override { return btnMask; }
  // callback(typeBtn) if any, then ALERT_CLOS, then back to the pool.
  void OnBtnClick(TypeAlertBtn typeBtn) override;

  std::string title = "标题";
  std::string content = "正文";
  Callback callback;
  int btnMask = 0;

  static ObjectPool<AlertCommon>& alertCommonPool();
};

}  // namespace game
