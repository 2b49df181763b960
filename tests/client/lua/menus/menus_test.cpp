// The scripted menus through a headless client, driven by real touches on the real UI: the
// lobby's stage select and the highest stage a save keeps (also one written before the field
// existed), the settings popup over a battle (game time stopped across an application pause,
// resumed by its button; music and sound mutes kept across a restart), the reward video's
// gold, and the battle script's analytics in the local event file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "client/audio/audio_data.h"
#include "client/audio/audio_manager.h"
#include "client/audio/audio_type.h"
#include "client/battle/flow/battle_end.h"
#include "client/battle/flow/time_manager.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/core/const.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/game/game_manager.h"
#include "client/lua/lua_menus.h"
#include "client/lua/menu_pause.h"
#include "client/lua/panel_settings.h"
#include "client/player/binary_io.h"
#include "client/player/proxy_player.h"
#include "client/player/save_file.h"
#include "client/player/vo_player.h"
#include "client/services/ad_panel.h"
#include "client/services/ads_simulator.h"
#include "client/services/local_event_file.h"
#include "client/services/service_backends.h"
#include "client/ui/battle/view_battle.h"
#include "client/ui/popup_manager.h"
#include "client/ui/view_manager.h"
#include "client/ui/views/view_lobby.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/drivers/null/virtual_audio_device.h"
#include "engine/platform/config_store.h"
#include "engine/platform/paths.h"
#include "engine/ui/controller.h"
#include "engine/ui/ui_component.h"
#include "engine/ui/ui_config.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_list.h"
#include "tests/client/services/services_test_support.h"
#include "tests/support/client_harness.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using test::ClientHarness;
using test::ClientHarnessOptions;

constexpr int kStartFrames = 600;

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    content_before_ = eng::Paths::ContentPath();
    // Short simulated ads, so a reward takes a few seconds of frames.
    eng::ConfigStore::Process().Set("ads.sim.load_seconds", "0.5");
    eng::ConfigStore::Process().Set("ads.sim.video_seconds", "2");
    eng::ConfigStore::Process().Set("ads.sim.close_button_seconds", "1");
    eng::AudioSystem::SetDefaultDeviceFactory([] { return std::make_unique<eng::VirtualAudioDevice>(); });
  }
  void TearDown() override {
    if (h_ && HasFailure()) {
      for (const auto& line : h_->LogLines()) {
        if (line.text.find("Lua") != std::string::npos || line.text.find("rror") != std::string::npos) {
          std::cerr << "log: " << line.text << "\n";
        }
      }
    }
    h_.reset();
    eng::AudioSystem::SetDefaultDeviceFactory({});
    eng::Paths::SetContentPath(content_before_);
    eng::ui::UIConfig::Reset();
  }

  // A fresh client (the previous one torn down, its save written) in the lobby with the scripts
  // running.
  void StartToLobby() {
    h_.reset();
    h_ = std::make_unique<ClientHarness>();
    ASSERT_TRUE(h_->RunUntil(
        [] {
          return GameManager::Inst()->CurrentType() == TypeStateGame::Lobby && LuaMenus::Inst()->IsReady();
        },
        kStartFrames));
    h_->Step(5);
  }

  // A save file of the given format version holding stage and, from version 2, the highest
  // stage; written before the client starts.
  void WriteSave(uint32_t version, int stage, int max_stage) const {
    std::vector<std::uint8_t> payload;
    BinaryWriter w(payload);
    w.WriteString("tester");
    w.WriteI32(7);
    w.WriteBool(false);
    w.WriteI32(stage);
    w.WriteI32(120);
    if (version >= 2) { w.WriteI32(max_stage); }
    fs::create_directories(ProxyPlayer::SAVE_DIRE_PATH());
    const auto bytes = SaveFile::Wrap(ProxyPlayer::kSaveMagic, version, payload);
    std::ofstream(ProxyPlayer::SAVE_FILE_PATH(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // A real touch (down one frame, up the next) on the centre of a UI object.
  void Tap(const eng::ui::UIObject& obj) {
    const eng::ui::Vec2 centre = obj.LocalToGlobal({obj.width() / 2.0F, obj.height() / 2.0F});
    const float screen_h = static_cast<float>(h_->engine().screen().height);
    h_->TouchDown(centre.x, screen_h - centre.y);
    h_->Step();
    h_->TouchUp();
    h_->Step();
  }

  UI_ViewLobby& Lobby() const { return *ViewManager::Inst()->GetView<ViewLobby>()->UI(); }
  // A part of the script's lobby menu (ComLobbyMenu, a child of the lobby page).
  eng::ui::UIObject* LobbyMenuPart(const std::string& name) const {
    auto* menu = Lobby().GetChild<eng::ui::UIComponent>("ComLobbyMenu");
    return menu != nullptr ? menu->GetChild(name) : nullptr;
  }
  std::string ChapterText() const {
    eng::ui::UIList* list = Lobby().b_lst_chapter;
    if (list == nullptr || list->numItems() != 1) { return "<no single item>"; }
    auto* item = dynamic_cast<eng::ui::UILabel*>(list->GetChildAt(0));
    return item != nullptr ? item->title() : "<not a label>";
  }
  VOPlayer& Record() const { return *ProxyPlayer::Inst()->VOPlayer(); }
  bool In(TypeStateGame type) const { return GameManager::Inst()->CurrentType() == type; }

  void StartBattle() {
    Tap(*Lobby().b_btn_start);
    ASSERT_TRUE(h_->RunUntil([this] { return In(TypeStateGame::Battle); }, kStartFrames));
    h_->Step(30);  // the HUD shown, the entry animation under way
  }
  PanelSettings* OpenSettings() const {
    return dynamic_cast<PanelSettings*>(PopupManager::Inst()->popupCurrent);
  }
  eng::ui::UIObject& SettingsPart(const std::string& name) const {
    PanelSettings* panel = OpenSettings();
    EXPECT_NE(panel, nullptr);
    auto part = panel->Com()->GetChild(name);
    EXPECT_NE(part, nullptr) << name;
    return *part;
  }
  // The result panel's lobby button, pressed (the panel opens once a battle has ended).
  void ResultPanelToLobby() {
    ASSERT_TRUE(h_->RunUntil([] { return PopupManager::Inst()->popupCurrent != nullptr; }, 120));
    h_->Step(30);
    const auto& com = PopupManager::Inst()->popupCurrent->Com();
    const eng::ui::Controller* page = com->GetController("b_c_showStyle");
    ASSERT_NE(page, nullptr);
    eng::ui::UIObject* back =
        com->GetChild(page->selectedIndex() == 1 ? "b_btn_back_succ" : "b_btn_back_fail");
    ASSERT_NE(back, nullptr);
    Tap(*back);
    ASSERT_TRUE(h_->RunUntil([this] { return In(TypeStateGame::Lobby); }, 120));
    h_->Step(5);
  }
  static bool Muted(AudioType type) { return AudioManager::Inst()->InitAudioTypeData(type)->IsMute(); }

  // The persistent folder and a clean settings store, restored after.
  test::ScratchData scratch_;
  fs::path content_before_;
  std::unique_ptr<ClientHarness> h_;
};

TEST_F(Menus, TheChapterListChoosesUpToTheHighestStageAndStartPlaysTheChoice) {
  WriteSave(2, 2, 3);  // playing stage 2, stage 3 reached before
  StartToLobby();
  EXPECT_EQ(ChapterText(), "STAGE 2");
  Tap(*Lobby().b_btn_right);
  EXPECT_EQ(ChapterText(), "STAGE 3");
  Tap(*Lobby().b_btn_right);
  EXPECT_EQ(ChapterText(), "STAGE 3") << "never past the highest reached";
  EXPECT_EQ(Record().levelInfo.Value()->settingId, 3);
  for (int i = 0; i < 3; ++i) { Tap(*Lobby().b_btn_left); }
  EXPECT_EQ(ChapterText(), "STAGE 1") << "never below the first";
  EXPECT_EQ(Record().maxLevelId, 3) << "choosing a lower stage keeps the highest";

  StartBattle();
  EXPECT_EQ(BattleEnd::PlayedStageId(), 1) << "the start button plays the chosen stage";
  BattleEnd::End(true);  // the stage won: the record moves on to 2, the highest stays 3
  ResultPanelToLobby();
  EXPECT_EQ(Record().maxLevelId, 3);
  EXPECT_EQ(ChapterText(), "STAGE " + std::to_string(Record().levelInfo.Value()->settingId));

  // The highest stage is saved and read back.
  StartToLobby();
  EXPECT_EQ(Record().maxLevelId, 3);
}

TEST_F(Menus, ASaveWrittenBeforeTheHighestStageExistedReadsItsStoredStage) {
  WriteSave(1, 4, 0);
  StartToLobby();
  EXPECT_EQ(Record().levelInfo.Value()->settingId, 4);
  EXPECT_EQ(Record().maxLevelId, 4);
  EXPECT_EQ(ChapterText(), "STAGE 4");
  Tap(*Lobby().b_btn_right);
  EXPECT_EQ(ChapterText(), "STAGE 4");
  Tap(*Lobby().b_btn_left);
  EXPECT_EQ(ChapterText(), "STAGE 3");
  // The next save is the new version, and keeps the highest stage.
  ASSERT_TRUE(ProxyPlayer::Inst()->FlushSave());
  const auto bytes = SaveFile::ReadAll(ProxyPlayer::SAVE_FILE_PATH(), ProxyPlayer::kMaxSaveBytes);
  const auto frame = SaveFile::Unwrap(bytes, ProxyPlayer::kSaveMagic, ProxyPlayer::kSaveVersion, "save");
  EXPECT_EQ(frame.version, 2u);
  EXPECT_EQ(ProxyPlayer::DecodeSave(bytes, "save")->maxLevelId, 4);
}

TEST_F(Menus, TheSettingsPopupStopsGameTimeUntilResumedAndItsMutesOutlastARestart) {
  StartToLobby();
  StartBattle();
  auto* hud = ViewManager::Inst()->GetView<ViewBattle>()->UI().get();
  ASSERT_NE(hud->b_btn_setting, nullptr);
  Tap(*hud->b_btn_setting);
  h_->Step(20);  // the opening animation runs on unscaled time
  ASSERT_NE(OpenSettings(), nullptr) << "the HUD's setting button opens the popup";
  EXPECT_NEAR(OpenSettings()->Com()->scaleX(), 1.0F, 1e-3F) << "opened although game time stands";
  EXPECT_TRUE(Const::IsPause());
  EXPECT_TRUE(Const::HasPauseReason(PauseReason::Menu));

  const double game_time = h_->engine().time().time;
  const int clock = TimeManager::Inst()->timeCnt;
  h_->Step(120);
  h_->engine().SetApplicationPaused(true);
  h_->Step(30);
  h_->engine().SetApplicationPaused(false);
  h_->Step(120);
  EXPECT_TRUE(Const::IsPause()) << "the menu's pause outlasts the application's";
  EXPECT_EQ(h_->engine().time().time, game_time);
  EXPECT_EQ(TimeManager::Inst()->timeCnt, clock);

  Tap(SettingsPart("b_btn_music"));
  Tap(SettingsPart("b_btn_sound"));
  EXPECT_TRUE(Muted(AudioType::eBgm));
  EXPECT_TRUE(Muted(AudioType::eFight) && Muted(AudioType::eButtonClick) && Muted(AudioType::eUI));
  EXPECT_EQ(dynamic_cast<eng::ui::UILabel&>(SettingsPart("b_btn_music")).title(), "MUSIC  OFF");

  Tap(SettingsPart("b_btn_resume"));
  h_->Step(120);
  EXPECT_EQ(OpenSettings(), nullptr);
  EXPECT_FALSE(Const::IsPause());
  EXPECT_GT(h_->engine().time().time, game_time + 1.5);
  EXPECT_GT(TimeManager::Inst()->timeCnt, clock) << "the battle clock runs again";

  // Sound back on; music stays off, also in the next run.
  Tap(*hud->b_btn_setting);
  h_->Step(20);
  Tap(SettingsPart("b_btn_sound"));
  Tap(SettingsPart("b_btn_lobby"));
  ASSERT_TRUE(h_->RunUntil([this] { return In(TypeStateGame::Lobby); }, 60)) << "back to the lobby";
  EXPECT_FALSE(Const::IsPause());
  StartToLobby();
  EXPECT_TRUE(Muted(AudioType::eBgm));
  EXPECT_FALSE(Muted(AudioType::eFight));
  ASSERT_NE(LobbyMenuPart("b_btn_settings"), nullptr);
  Tap(*LobbyMenuPart("b_btn_settings"));
  h_->Step(20);
  ASSERT_NE(OpenSettings(), nullptr) << "the lobby's settings button opens it too";
  EXPECT_FALSE(Const::IsPause()) << "no pause in the lobby";
  EXPECT_FALSE(SettingsPart("b_btn_lobby").visible());
  EXPECT_EQ(dynamic_cast<eng::ui::UILabel&>(SettingsPart("b_btn_music")).title(), "MUSIC  OFF");
  EXPECT_EQ(dynamic_cast<eng::ui::UILabel&>(SettingsPart("b_btn_sound")).title(), "SOUND  ON");
}

TEST_F(Menus, TheRewardButtonCreditsGoldOncePerWatchedVideoAndNothingWhenClosedEarly) {
  StartToLobby();
  h_->Step(45);  // the first reward video has loaded
  AdsSimulator& sim = *ServiceBackends::Inst()->Simulator();
  struct Case {
    const char* what;
    bool watch;
    int gold;
  };
  for (const Case& c :
       {Case{"watched", true, 50}, Case{"closed early", false, 0}, Case{"watched again", true, 50}}) {
    SCOPED_TRACE(c.what);
    const int before = Record().gold.Value();
    ASSERT_NE(LobbyMenuPart("b_btn_reward"), nullptr);
    Tap(*LobbyMenuPart("b_btn_reward"));
    ASSERT_TRUE(h_->RunUntil([&] { return sim.Playing(); }, 120)) << "the simulated ad shows";
    EXPECT_NE(sim.Panel(), nullptr);
    Tap(*LobbyMenuPart("b_btn_reward"));  // a press while it plays asks nothing more
    if (!c.watch) {
      ASSERT_TRUE(h_->RunUntil([&] { return sim.PressClose(); }, 120));
    }
    ASSERT_TRUE(h_->RunUntil([&] { return !sim.Playing(); }, 300));
    h_->Step(60);  // the next video loads meanwhile
    EXPECT_EQ(Record().gold.Value() - before, c.gold);
    EXPECT_EQ(dynamic_cast<eng::ui::UITextField*>(LobbyMenuPart("b_txt_gold"))->text(),
              std::to_string(Record().gold.Value()));
  }
}

TEST_F(Menus, AWonAndALostBattleWriteTheirFightEventsOnce) {
  StartToLobby();
  const fs::path events = scratch_.root() / LocalEventFile::kFileName;
  struct Case {
    const char* what;
    bool win;
    std::vector<std::string> expected;
  };
  // Stage 1 (target 4) won, then stage 2 lost.
  for (const Case& c : {Case{"won", true, {"game_battle", "level_1", "level_wave_4"}},
                        Case{"lost", false, {"game_battle", "result_page_2"}}}) {
    SCOPED_TRACE(c.what);
    const std::size_t seen = test::ReadEventFile(events).size();
    StartBattle();
    BattleEnd::End(c.win);
    h_->Step(120);
    auto records = test::ReadEventFile(events);
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(seen));
    std::vector<std::string> fights;
    for (const std::string& e : test::EventsOf(records, "analytics")) {
      if (e.rfind("level_", 0) == 0 || e.rfind("result_page_", 0) == 0 || e == "game_battle") {
        fights.push_back(e);
      }
    }
    EXPECT_EQ(fights, c.expected);
    EXPECT_EQ(test::EventsOf(records, "attribution"), test::EventsOf(records, "analytics"));
    ResultPanelToLobby();
  }
  // A battle left from the settings popup reports its start only.
  const std::size_t seen = test::ReadEventFile(events).size();
  StartBattle();
  Tap(*ViewManager::Inst()->GetView<ViewBattle>()->UI()->b_btn_setting);
  h_->Step(20);
  Tap(SettingsPart("b_btn_lobby"));
  ASSERT_TRUE(h_->RunUntil([this] { return In(TypeStateGame::Lobby); }, 60));
  auto records = test::ReadEventFile(events);
  records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(seen));
  const auto names = test::EventsOf(records, "analytics");
  EXPECT_EQ(std::count(names.begin(), names.end(), "game_battle"), 1);
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& e) {
                            return e.rfind("result_page_", 0) == 0 || e.rfind("level_", 0) == 0;
                          }),
            0);
  // The battle after it starts afresh and is reported as usual.
  const std::size_t before_next = test::ReadEventFile(events).size();
  StartBattle();
  EXPECT_TRUE(BattleEnd::IsRunning());
  const int stage = BattleEnd::PlayedStageId();
  BattleEnd::End(true);
  h_->Step(30);
  records = test::ReadEventFile(events);
  records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(before_next));
  const auto next = test::EventsOf(records, "analytics");
  EXPECT_EQ(std::count(next.begin(), next.end(), "level_" + std::to_string(stage)), 1);
}

// Broken menu content (a package missing, a script that does not compile) is logged naming
// what and where, and the built-in lobby still starts a battle.
TEST_F(Menus, BrokenMenuContentIsLoggedAndTheLobbyStillStartsABattle) {
  const fs::path shipped = eng::Paths::ContentPath();
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> spoil;
    const char* logged;
  };
  const Case cases[] = {
      {"no Menus package",
       [](const fs::path& c) {
         fs::remove(c / "Wdg" / "Menus_wdg.bytes");
         fs::remove(c / "Wdg" / "Menus_atlas0.png");
       },
       "the UI package Menus did not load"},
      {"a lobby script that does not compile",
       [](const fs::path& c) {
         std::ofstream(c / "Lua" / "menu" / "lobby.lua", std::ios::trunc) << "local M = {\n";
       },
       "Lua/menu/lobby.lua:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path content = scratch_.root() / ("content_" + std::to_string(&c - cases));
    fs::copy(shipped, content, fs::copy_options::recursive);
    c.spoil(content);
    eng::Paths::SetContentPath(content);
    h_.reset();
    h_ = std::make_unique<ClientHarness>();
    ASSERT_TRUE(h_->RunUntil([this] { return In(TypeStateGame::Lobby); }, kStartFrames));
    EXPECT_TRUE(h_->RunUntil([&] { return h_->LogContains(c.logged); }, 120)) << c.logged;
    StartBattle();
    h_.reset();
  }
}

// A battle begun the moment the lobby shows, before the Menus package is in, is reported too.
TEST_F(Menus, ABattleStartedBeforeTheMenusPackageIsInIsReported) {
  h_ = std::make_unique<ClientHarness>();
  ASSERT_TRUE(h_->RunUntil([this] { return In(TypeStateGame::Lobby); }, kStartFrames));
  EXPECT_FALSE(LuaMenus::Inst()->IsReady()) << "the package is still on its way";
  MsgCenter::N(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE);  // what the start button's click ends in
  ASSERT_TRUE(h_->RunUntil([this] { return In(TypeStateGame::Battle); }, kStartFrames));
  h_->Step(30);
  BattleEnd::End(true);
  h_->Step(30);
  const auto names =
      test::EventsOf(test::ReadEventFile(scratch_.root() / LocalEventFile::kFileName), "analytics");
  EXPECT_EQ(std::count(names.begin(), names.end(), "game_battle"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "level_1"), 1);
}

}  // namespace
}  // namespace game
