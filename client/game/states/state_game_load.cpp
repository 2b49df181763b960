// Load: the start-up queue, its progress on the loading page, the toolkit set-up, then Lobby.
#include "client/game/states/state_game_load.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "client/audio/audio_helper.h"
#include "client/audio/audio_manager.h"
#include "client/audio/audio_type.h"
#include "client/core/callback.h"
#include "client/core/game_params.h"
#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/player/player_manager.h"
#include "client/resources/lambda_need_resource.h"
#include "client/resources/res_manager.h"
#include "client/resources/res_queue_load_manager.h"
#include "client/resources/type_ui_package.h"
#include "client/services/ads_manager.h"
#include "client/timing/coroutine_manager.h"
#include "client/timing/schedule_manager.h"
#include "client/ui/global_helper.h"
#include "client/update/update_path_mapper.h"
#include "client/update/version_checker.h"
#include "client/update/version_setting.h"
#include "engine/audio/audio_listener.h"
#include "engine/ui/ui_config.h"
#include "ui_binders/common_binder.h"
#include "ui_binders/loading_binder.h"

namespace game {

// The delayed HideSplash call is bound to this object, so it is cancelled here; left pending, it
// would run on a destroyed state.
StateGameLoad::~StateGameLoad() {
  if (ScheduleManager::HasInstance()) {
    ScheduleManager::Inst()->Clear(CallbackId::Of(this, &StateGameLoad::HideSplash));
  }
}

void StateGameLoad::Enter(std::any param) {
  AbsStateGameView<ViewLoading>::Enter(std::move(param));
  // The order matters: the Loading package comes first because its page displays the progress of
  // the others, and the update path loads queue.front() alone before it runs the update.
  const std::vector<VOResLoadInfo> queue{
      VOResLoadInfo{ResLoadType::UI, std::string(TypeUiPackage::Loading), {}},
      VOResLoadInfo{ResLoadType::UI, std::string(TypeUiPackage::Common), {}},
      VOResLoadInfo{ResLoadType::Config, kConfig, {}},
  };
  // The total covers all three items even when they are loaded in two batches, so one item is a
  // third of the bar on both paths. The count restarts at zero for a repeated entry.
  totalLoadLen = static_cast<int>(queue.size());
  loadedCount = 0;
  // Files brought by earlier updates are loaded from their downloaded copies.
  InstallUpdatePathMapper();
  // With no update root there is nothing to check, so the whole queue goes in one batch whose
  // completion ends the state.
  if (VersionSetting::update_root().empty()) {
    LoadQueue(queue, true);
    return;
  }
  // The loading page first, so the update shows its progress; then the rest with what it brought.
  LoadQueue({queue.front()}, false);
}

// The last flag decides what completion means: true finishes loading and leads to the lobby, false
// starts RunUpdate, which later queues the remaining items itself with last set.
void StateGameLoad::LoadQueue(std::vector<VOResLoadInfo> queue, bool last) {
  ResQueueLoadManager::Inst()->Load(
      std::move(queue),
      [this, last] {
        if (last) {
          OnLoadComplete();
        } else {
          CoroutineManager::Inst()->StartCoroutine(RunUpdate());
        }
      },
      [this](const VOResLoadInfo& info) { OnLoadError(info); },
      [this](const VOResLoadInfo& info) { OnLoadProgress(info); });
}

// Runs as a coroutine, resuming after each co_yield. The shared status object carries the result
// of the check into the download and back. Every outcome, failures included, reaches the final
// LoadQueue, so start-up goes on with whatever files are present.
eng::Routine StateGameLoad::RunUpdate() {
  // Started from the queued loader's completion: the next Load must come from a later step.
  co_yield nullptr;
  auto status = std::make_shared<VOUpgrade>();
  VOLoadingUpdateInfo checking;
  checking.content = "检查更新...";
  // One of three items is loaded by now, so the bar stands at 33 during the check.
  checking.percent = Percent();
  checking.showContent = true;
  MsgCenter::N(TypeMsgIds::LOADING_UI_UPDATE, MsgArgs{checking});
  co_yield VersionChecker::Inst()->CheckUpgrade(status);
  if (status->status == EClientStatus::NeedResources) {
    // The bar moves through the step between the loading page and the next load while the
    // files arrive; the text names the file, its number and its own percentage.
    const int from = Percent();
    // The end of the next item's share: with 1 of 3 loaded, from is 33 and to is 2 * 100 / 3 = 66.
    const int to = totalLoadLen > 0 ? (loadedCount + 1) * 100 / totalLoadLen : 100;
    co_yield VersionChecker::Inst()->UpdateResource(status, [from, to](VOUpgrade& s) {
      // An unknown size of zero counts as no progress instead of dividing by zero, and min holds
      // the fraction at 1 if more bytes arrive than announced.
      const double file = s.currentFileTotalSize > 0
                              ? std::min(1.0, static_cast<double>(s.currentFileDownloadedSize) /
                                                  static_cast<double>(s.currentFileTotalSize))
                              : 0.0;
      // Finished files plus the fraction of the current one, over the number of changed files.
      // With downloadFileNum 1, half of the current file and 4 files, this is 1.5 / 4 = 0.375, so
      // the bar shows 33 + 12 = 45 and the text reads (2/4) 50%. An empty list counts as complete.
      const double overall =
          s.diffResEle.empty() ? 1.0 : (s.downloadFileNum + file) / static_cast<double>(s.diffResEle.size());
      VOLoadingUpdateInfo update;
      update.percent = from + static_cast<int>((to - from) * overall);
      update.showContent = true;
      update.content = LogW::Format("更新:{0}({1}/{2}) {3}%", s.currentFileName, s.downloadFileNum + 1,
                                    s.diffResEle.size(), static_cast<int>(file * 100.0));
      MsgCenter::N(TypeMsgIds::LOADING_UI_UPDATE, MsgArgs{update});
    });
    // The status is read again because UpdateResource leaves its own result in the same object.
    if (status->status != EClientStatus::OK) {
      LogW::Warning("update incomplete: playing with what is installed");
    }
  } else if (status->status == EClientStatus::NeedNewClient) {
    // Only stored here, since an alert needs the Common package, which is loaded below;
    // OnLoadComplete shows it.
    newClientAlert = status->notice.empty() ? status->clientUrl : status->notice + "\n" + status->clientUrl;
  } else if (status->status == EClientStatus::Error) {
    // Offline play is never blocked.
    LogW::Warning("update check failed: playing with what is installed");
  }
  // Installed a second time so that the loads below also find the files this update has just
  // brought.
  InstallUpdatePathMapper();
  LoadQueue({VOResLoadInfo{ResLoadType::UI, std::string(TypeUiPackage::Common), {}},
             VOResLoadInfo{ResLoadType::Config, kConfig, {}}},
            true);
}

void StateGameLoad::Exit() {
  HideView();
  AbsStateGameView<ViewLoading>::Exit();
}

void StateGameLoad::OnLoadProgress(const VOResLoadInfo& info) {
  LogW::Warning("LoadProgress:{0}", info.URL);
  // Counted before UpdateView runs, so the percentage includes the item just loaded: 66 after
  // Common, 100 after Config.
  ++loadedCount;
  if (info.URL == TypeUiPackage::Loading) {
    // The binder runs before InitViewLoading, which needs the page's classes bound.
    LoadingBinder::BindAll();
    if (ViewLoading* v = View()) {
      v->InitViewLoading();
      ShowView();
    }
    // Scheduled after ShowView, so the loading page is up before the native splash goes away.
    ScheduleManager::Inst()->Once(kSplashHideDelayMs,
                                  Action::Of(this, &StateGameLoad::HideSplash, "HideSplash"));
    PlayerManager::Inst()->PreInit();
  } else if (info.URL == TypeUiPackage::Common) {
    CommonBinder::BindAll();
    AdsManager::Inst()->PreInit();
    UpdateView(info.URL);
  } else {
    // The Config item ends up here; it has nothing to bind.
    UpdateView(info.URL);
  }
}

void StateGameLoad::OnLoadError(const VOResLoadInfo& info) {
  LogW::Info("GameLoad Error!");
  if (!info.Error.empty()) { LogW::Error("GameLoad: {0} failed: {1}", info.URL, info.Error); }
  VOLoadingUpdateInfo update;
  update.content = "加载出错:" + info.URL;
  // loadedCount is not raised for a failed item, so the bar keeps its last value, for example 33
  // when Common fails.
  update.percent = Percent();
  update.isError = true;
  MsgCenter::N(TypeMsgIds::LOADING_UI_UPDATE, MsgArgs{update});
}

void StateGameLoad::OnLoadComplete() {
  isLoadComplete = true;
  CommonBinder::BindAll();
  MsgCenter::N(TypeMsgIds::ADS_INIT);
  // The toolkit defaults are set before the switch, because SwitchState enters the lobby within
  // this call and builds its view there.
  ConfigUiToolkit();
  SwitchState(TypeStateGame::Lobby);
  // Raised after the switch, so the alert comes up over the lobby. This state has been exited by
  // now but still exists, since GameManager keeps its states.
  if (!newClientAlert.empty()) { GlobalHelper::Alert(newClientAlert, nullptr); }
}

void StateGameLoad::UpdateView(const std::string& item) {
  VOLoadingUpdateInfo update;
  update.percent = Percent();
  update.content = LogW::Format("已加载:{0}({1}%)", item, update.percent);
  MsgCenter::N(TypeMsgIds::LOADING_UI_UPDATE, MsgArgs{update});
}

int StateGameLoad::Percent() const {
  if (totalLoadLen <= 0) { return 0; }
  // The cast drops the fraction: 1 of 3 gives 33, 2 of 3 gives 66 and 3 of 3 gives 100.
  return static_cast<int>(static_cast<double>(loadedCount) / static_cast<double>(totalLoadLen) * 100.0);
}

void StateGameLoad::ConfigUiToolkit() {
  LogW::Warning("StateGameLoad: configuring the UI toolkit (click sound, font, hold tip)");
  std::string path;
  // With no path configured, or an empty one, the toolkit's sound settings are left untouched.
  if (AudioHelper::TryGetPath(AudioIndex::AUDIO_STATIC_BUTTON, path) && !path.empty()) {
    // The toolkit names the sound; the audio manager plays it as a button click.
    eng::ui::UIConfig::playSound = [](const std::string& sound, float /*volume*/) {
      AudioManager::Inst()->PlayAudio2D(AudioType::eButtonClick, sound, false, 0.0F);
    };
    // Captures path by value, because the callback may run long after this method has returned.
    auto set_sound = [path](IResLoadMsg& /*msg*/) { eng::ui::UIConfig::buttonSound = path; };
    // Nothing has played the click yet at start-up, so the clip is usually not cached: it is
    // asked for here and becomes the default when it arrives.
    if (ResManager::Inst()->GetRes(path, ResLoadType::Audio,
                                   std::make_shared<LambdaNeedResource>(set_sound))) {
      eng::ui::UIConfig::buttonSound = path;
    }
  }
  eng::ui::UIConfig::defaultFont = std::string(GameParams::FONT_DEFAULT);
  eng::ui::UIConfig::tooltipsWin = GlobalHelper::GetItemUrl("PanelHoldTip");
}

// A member function, so that the destructor can name the same callback through CallbackId.
void StateGameLoad::HideSplash() { MsgCenter::N(TypeMsgIds::SPLASH_NATIVE_HIDE); }

}  // namespace game
