// The loading page of the Load state over UI_ViewLoading: its progress bar follows
// LOADING_UI_UPDATE while the page is shown. The component is made once the "Loading"
// package is there (InitViewLoading); the view and the component live for the run.
#pragma once

#include <string>

#include "client/ui/abs_view.h"
#include "client/ui/views/vo_loading_update_info.h"
#include "ui_binders/loading_binder.h"

namespace game {

class ViewLoading : public AbsView<UI_ViewLoading> {
 public:
  // Name of the page's plain text that shows a load failure.
  static constexpr const char* kTipTextName = "tip";

  ViewLoading() = default;
  ~ViewLoading() override;

  // Makes the component; needs LoadingBinder::BindAll and the loaded "Loading" package.
  void InitViewLoading();
  // Base show, the two loading handlers, component visible.
  void Show() override;
  // Base hide, handlers removed, Clear, component invisible.
  void Hide() override;

  // LOADING_UI_UPDATE: the bar takes the percent; a failure's text goes to the tip text.
  void OnLoadingUpdate(const VOLoadingUpdateInfo& info);
  // LOADING_UI_UPDATE_TXT: no reaction.
  void OnLoadingUpdateTxt() {}

  bool IsShown() const { return shown_; }
  // The text of the last failure shown, "" while none.
  const std::string& ErrorText() const { return errorText_; }

 private:
  bool shown_ = false;
  std::string errorText_;
};

}  // namespace game
