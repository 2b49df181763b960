// A battle set up for the benchmarks the way the game starts one: the shipped tables, prefabs
// and "Common" UI package on a headless engine with the manual clock, the largest stage's
// scene loaded, then the battle view shown and the auto-play bot pressing through the input
// (or the lobby page shown instead).
// Header-only, so each bench program stays one .cpp file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app_settings/stage_settings.h"
#include "client/battle/component_kinds.h"
#include "client/battle/flow/auto_play_bot.h"
#include "client/battle/flow/battle_end.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/core/singleton.h"
#include "client/player/proxy_player.h"
#include "client/player/vo_level.h"
#include "client/resources/res_assets.h"
#include "client/settings/settings_manager.h"
#include "client/ui/battle/view_battle.h"
#include "client/ui/binders/common_binder.h"
#include "client/ui/popup_manager.h"
#include "client/ui/view_manager.h"
#include "client/ui/views/view_lobby.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/platform/paths.h"
#include "engine/ui/ui_config.h"
#include "engine/ui/ui_object_factory.h"
#include "engine/ui/ui_package.h"

namespace bench {

// The source tree's content folder, set by the build (the bench runs from any folder).
inline std::filesystem::path ContentDir() { return PARAPET_CONTENT_DIR; }

// The stage table's row with the most enemies (the first of equals).
inline int LargestStageId() {
  int best_id = 0;
  size_t best = 0;
  for (const AppSettings::StageSetting* row : AppSettings::StageSettings::GetAll()) {
    if (row->enemy_ids.size() > best) {
      best = row->enemy_ids.size();
      best_id = row->id;
    }
  }
  return best_id;
}

class BattleRig {
 public:
  // Tables, assets and UI are loaded; throws std::runtime_error naming what failed.
  BattleRig() {
    eng::log::SetConsoleEnabled(false);
    static int counter = 0;
    data_ = std::filesystem::temp_directory_path() /
            ("parapet-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(data_);
    eng::Paths::SetPersistentDataPath(data_);
    parapet::UseGameAppOptions();  // the game's design screen, as the executable runs it
    eng::EngineOptions options;
    options.manual_clock = true;
    engine_ = std::make_unique<eng::Engine>(options);
    ResetToolkit();
    game::SettingsManager::ClearAll();
    if (!game::SettingsManager::LoadAll(ContentDir() / "Config").Ok()) {
      throw std::runtime_error("the settings tables of " + (ContentDir() / "Config").string() +
                               " do not load");
    }
    game::RegisterComponentKinds();
    eng::ResourceRoots roots;
    roots.Add(ContentDir(), eng::RootKind::Package);
    game::ResAssets::Inst()->SetRoots(roots);
    if (eng::ui::UIPackage::AddPackageFromFile((ContentDir() / "Wdg/Common_wdg.bytes").string(), ReadBytes) ==
        nullptr) {
      throw std::runtime_error("the Common UI package: " + eng::ui::UIPackage::LastError());
    }
    game::CommonBinder::BindAll();
    game::PopupManager::Inst()->Init(game::ViewManager::Inst());
    game::ProxyPlayer::Inst()->PreInit();
  }
  BattleRig(const BattleRig&) = delete;
  BattleRig& operator=(const BattleRig&) = delete;
  ~BattleRig() {
    Shutdown();
    engine_.reset();
    ResetToolkit();
    game::SettingsManager::ClearAll();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
  }

  eng::Engine& engine() { return *engine_; }

  // The client's end as the app ends it: the bot lets go, destroyed objects are flushed and
  // every module goes, while the engine (and any GL context the caller holds) still lives.
  void Shutdown() {
    if (down_) { return; }
    down_ = true;
    bot_.Detach();
    if (!engine_->QuitRequested()) { engine_->Quit(); }
    engine_->world().FlushDestroyed();
    game::SingletonRegistry::DestroyAll();
  }

  // Loads the stage's scene (frames run through runFrame) and shows the battle view; the bot
  // is enabled. Throws when the scene does not load within half a second of game time.
  void Start(int stage_id, const std::function<void()>& runFrame) {
    game::ProxyPlayer::Inst()->VOPlayer()->levelInfo.SetValue(std::make_shared<game::VOLevel>(stage_id));
    bool loaded = false;
    game::ScenesManager::Inst()->LoadScene([&] { loaded = true; });
    for (int i = 0; i < 30 && !loaded; ++i) { runFrame(); }
    if (!loaded) {
      throw std::runtime_error("the scene of stage " + std::to_string(stage_id) + " did not load");
    }
    if (view_ == nullptr) { view_ = game::ViewManager::Inst()->CreateView<game::ViewBattle>(); }
    view_->Show();
    bot_.Attach(engine_.get());
    bot_.Enable(true);
  }

  // The lobby page shown over the loaded tables and UI, as the Lobby state shows it.
  void ShowLobby() {
    if (lobby_ == nullptr) { lobby_ = game::ViewManager::Inst()->CreateView<game::ViewLobby>(); }
    lobby_->Show();
  }

  // One frame of the battle: the bot decides its touch, then runFrame runs the frame.
  // Returns false once the battle has ended.
  bool Frame(const std::function<void()>& runFrame) {
    if (game::BattleEnd::IsEnded()) { return false; }
    bot_.Update();
    runFrame();
    return true;
  }

 private:
  static std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) { return std::nullopt; }
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void ResetToolkit() {
    eng::ui::UIPackage::RemoveAllPackages();
    eng::ui::UIObjectFactory::Clear();
    eng::ui::UIConfig::Reset();
  }

  std::filesystem::path data_;
  std::unique_ptr<eng::Engine> engine_;
  game::ViewBattle* view_ = nullptr;
  game::ViewLobby* lobby_ = nullptr;
  game::AutoPlayBot bot_;
  bool down_ = false;
};

}  // namespace bench
