// The loading state: loads the "Loading" and "Common" UI packages and the settings tables one
// after another, shows the loading page and its progress, creates the player data module,
// configures the UI toolkit and moves on to the lobby. A failure stops here with its text on
// the loading page; nothing retries. With an update root configured, the hot update runs after
// the "Loading" package (check, then the changed files, with progress on the loading page) and
// the other loads use what it brought; a failed or offline check goes on with what is installed.
#pragma once

#include <any>
#include <string>
#include <vector>

#include "client/game/states/abs_state_game.h"
#include "client/resources/vo_res_load_info.h"
#include "client/ui/views/view_loading.h"
#include "engine/task/routine.h"

namespace game {

class StateGameLoad : public AbsStateGameView<ViewLoading> {
 public:
  static constexpr const char* kConfig = "Config";
  static constexpr int kSplashHideDelayMs = 10;

  ~StateGameLoad() override;

  // Base entry, then the three-item queue to the queued loader.
  void Enter(std::any param) override;
  // Hides the loading page.
  void Exit() override;

  // The queued loader's callbacks.
  void OnLoadProgress(const VOResLoadInfo& info);
  void OnLoadError(const VOResLoadInfo& info);
  void OnLoadComplete();

  // LOADING_UI_UPDATE with the percent so far and "已加载:<item>(<percent>%)".
  void UpdateView(const std::string& item);
  // Default button click sound, default font and the hold-tip window of the UI toolkit.
  void ConfigUiToolkit();
  // The hot update between the "Loading" package and the rest (runs on CoroutineManager).
  eng::Routine RunUpdate();
  // The truncated percent of loadedCount out of totalLoadLen (0 with nothing to load).
  int Percent() const;

  int totalLoadLen = 0;
  int loadedCount = 0;
  bool isLoadComplete = false;
  // Text of the new-client alert shown once the common package is there; empty: none.
  std::string newClientAlert;

 private:
  void HideSplash();
  void LoadQueue(std::vector<VOResLoadInfo> queue, bool last);
};

}  // namespace game
