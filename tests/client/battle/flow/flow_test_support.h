// Shared pieces of the battle flow tests: a headless client (not booted) with the shipped
// content (tables, prefabs, the "Common" UI package with its binder classes), the view and popup
// modules, a scratch persistent folder, and a battle started the way the game starts one: the
// stage scene loaded, then the battle view shown.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/battle/flow/battle_end.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/core/msg_center.h"
#include "client/core/singleton.h"
#include "client/core/type_msg_ids.h"
#include "client/player/proxy_player.h"
#include "client/player/vo_level.h"
#include "client/settings/settings_manager.h"
#include "client/ui/battle/view_battle.h"
#include "client/ui/binders/common_binder.h"
#include "client/ui/popup_manager.h"
#include "client/ui/view_manager.h"
#include "engine/platform/paths.h"
#include "engine/ui/ui_config.h"
#include "engine/ui/ui_object_factory.h"
#include "engine/ui/ui_package.h"
#include "tests/support/client_harness.h"
#include "tests/support/shipped_content.h"
#include "tests/support/temp_dir.h"

namespace flow_test {

inline std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) { return std::nullopt; }
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void ResetToolkit() {
  eng::ui::UIPackage::RemoveAllPackages();
  eng::ui::UIObjectFactory::Clear();
  eng::ui::UIConfig::Reset();
}

class FlowTest : public testing::Test, public game::test::ClientHarness {
 protected:
  FlowTest() : game::test::ClientHarness(game::test::ClientHarnessOptions{.engine = {}, .boot = false}) {}

  void SetUp() override {
    eng::Paths::SetPersistentDataPath(data_);
    ResetToolkit();
    ASSERT_NO_FATAL_FAILURE(game::test::UseShippedContent());
    ASSERT_NE(eng::ui::UIPackage::AddPackageFromFile(
                  (game::test::ShippedContentDir() / "Wdg/Common_wdg.bytes").string(), ReadBytes),
              nullptr)
        << eng::ui::UIPackage::LastError();
    game::CommonBinder::BindAll();
    game::PopupManager::Inst()->Init(game::ViewManager::Inst());
    game::ProxyPlayer::Inst()->PreInit();
  }

  void TearDown() override {
    game::SingletonRegistry::DestroyAll();
    ShutdownEngine();
    ResetToolkit();
    game::SettingsManager::ClearAll();
  }

  game::VOPlayer& Player() { return *game::ProxyPlayer::Inst()->VOPlayer(); }

  // Stores the stage, loads its scene and waits for it.
  void LoadStage(int stage_id) {
    Player().levelInfo.SetValue(std::make_shared<game::VOLevel>(stage_id));
    bool loaded = false;
    game::ScenesManager::Inst()->LoadScene([&] { loaded = true; });
    ASSERT_TRUE(RunUntil([&] { return loaded; }, 30)) << "stage " << stage_id << " scene";
  }

  // The one battle view, made once as the battle state makes it.
  game::ViewBattle& View() {
    if (view_ == nullptr) { view_ = game::ViewManager::Inst()->CreateView<game::ViewBattle>(); }
    return *view_;
  }

  // Counts GAME_BATTLE_END by outcome.
  void CountBattleEnds() {
    game::MsgCenter::A(game::TypeMsgIds::GAME_BATTLE_END, this, game::CallbackId::Token(this, 900),
                       [this](bool win) { (win ? wins_ : losses_)++; });
  }

  eng::test::TempDir temp_{"parapet-flow"};
  std::filesystem::path data_ = temp_.root();
  game::ViewBattle* view_ = nullptr;
  int wins_ = 0;
  int losses_ = 0;
};

}  // namespace flow_test
