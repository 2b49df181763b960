// The game states through a headless client: start-up order and analytics messages, loading
// progress and failure, the lobby's start button, music across Lobby and Battle, and the
// lobby's one-time set-up. Each test has its own data folder and the virtual audio device.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay_run.h"
#include "client/battle/effects/effect_manager.h"
#include "client/battle/effects/hud_text_manager.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/flow/time_manager.h"
#include "client/battle/hits/explosive_manager.h"
#include "client/battle/hits/hit_manager.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/battle/weapons/weapon_generate_manager.h"
#include "client/core/callback.h"
#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "client/core/singleton.h"
#include "client/core/type_msg_ids.h"
#include "client/game/game_manager.h"
#include "client/game/states/state_game_load.h"
#include "client/game/states/state_game_lobby.h"
#include "client/player/player_manager.h"
#include "client/player/proxy_player.h"
#include "client/resources/runtime_res_load_manager.h"
#include "client/ui/hint_manager.h"
#include "client/ui/tips_manager.h"
#include "client/ui/view_manager.h"
#include "client/ui/views/view_loading.h"
#include "client/ui/views/view_lobby.h"
#include "client/ui/views/vo_loading_update_info.h"
#include "engine/audio/audio_system.h"
#include "engine/drivers/null/virtual_audio_device.h"
#include "engine/platform/paths.h"
#include "engine/ui/ui_config.h"
#include "engine/ui/ui_text_field.h"
#include "tests/support/client_harness.h"
#include "tests/support/temp_dir.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using test::ClientHarness;
using test::ClientHarnessOptions;

// Each test boots a headless client through StartClient, steps frames until a state is reached or
// this limit runs out, then compares what was recorded with what the modules report. Messages and
// loading updates are collected by observers registered between building the harness and booting
// it, since start-up itself sends them. Music is judged by the clips the virtual device was given,
// and input goes in as touches. Paths, the device factory and the UI configuration are
// process-wide, so SetUp and TearDown frame every client.
constexpr int kStartFrames = 600;  // generous: start-up takes a handful of frames

// A scratch data folder, the virtual audio device and a client booted after the observers
// below are in place (the harness starts from no modules, so they go in between).
class GameStates : public ::testing::Test {
 protected:
  void SetUp() override {
    // Remembered because one test points the content path at a damaged copy, and TearDown has to
    // put the shipped one back.
    content_before_ = eng::Paths::ContentPath();
    eng::Paths::SetPersistentDataPath(temp_.root() / "data");
    eng::AudioSystem::SetDefaultDeviceFactory([] { return std::make_unique<eng::VirtualAudioDevice>(); });
  }
  void TearDown() override {
    // The client goes first, while the paths and the device factory it was started with are still
    // in place.
    h_.reset();
    eng::AudioSystem::SetDefaultDeviceFactory({});
    eng::Paths::SetContentPath(content_before_);
    // Start-up writes the font, tooltip and button sound into this static configuration, so it is
    // reset for the next test.
    eng::ui::UIConfig::Reset();
  }

  // A fresh client (the previous one is torn down first), booted with the recorders.
  void StartClient() {
    // Releasing the old harness first matters: assigning the new one directly would construct it
    // while the old client was still alive.
    h_.reset();
    h_ = std::make_unique<ClientHarness>(ClientHarnessOptions{.boot = false});
    // Cleared after the old client has gone, so anything it sent while shutting down does not
    // count for the new run.
    msgs_.clear();
    updates_.clear();
    for (auto id : {TypeMsgIds::DOT_GAME_FIRST_OPEN, TypeMsgIds::DOT_GAME_OPEN, TypeMsgIds::DOT_GAME_LOGIN,
                    TypeMsgIds::DOT_GAME_ROLE_LOGIN, TypeMsgIds::SPLASH_NATIVE_HIDE, TypeMsgIds::ADS_INIT,
                    TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE}) {
      std::string name(id);
      // The owner is the same for all these observers, so the hash of the message name gives each
      // registration a token of its own.
      MsgCenter::A(id, this, CallbackId::Token(this, std::hash<std::string>{}(name)),
                   [this, name] { msgs_.push_back(name); });
    }
    MsgCenter::A(TypeMsgIds::LOADING_UI_UPDATE, this, CallbackId::Token(this, 1),
                 [this](const VOLoadingUpdateInfo& info) { updates_.push_back(info); });
    h_->Boot();
  }

  bool InState(TypeStateGame type) const { return GameManager::Inst()->CurrentType() == type; }
  bool RunToLobby() {
    // False means the lobby was not reached within the frame limit, so callers assert the result
    // before they touch lobby objects.
    return h_->RunUntil([this] { return InState(TypeStateGame::Lobby); }, kStartFrames);
  }
  int Count(std::string_view id) const {
    return static_cast<int>(std::count(msgs_.begin(), msgs_.end(), id));
  }

  eng::VirtualAudioDevice& Device() const {
    // The cast holds because the factory set in SetUp makes this type. A client must be running.
    return *static_cast<eng::VirtualAudioDevice*>(eng::AudioSystem::Current().device());
  }
  // Counts starts, not what is sounding now: a clip that was stopped stays in the list, so
  // stopping the music and playing it again gives 2.
  int LobbyMusicStarts() const {
    const auto clips = Device().PlayedClips();
    return static_cast<int>(std::count_if(clips.begin(), clips.end(), [](const std::string& c) {
      return c.find("lobby_theme") != std::string::npos;
    }));
  }

  // A real touch (down one frame, up the next) on the centre of a UI object.
  void Tap(const eng::ui::UIObject& obj) {
    const eng::ui::Vec2 centre = obj.LocalToGlobal({obj.width() / 2.0F, obj.height() / 2.0F});
    const float screen_h = static_cast<float>(h_->engine().screen().height);
    // UI coordinates run down from the top and touch coordinates run up from the bottom. On a
    // screen 1000 high, a centre at y 200 is touched at 800.
    h_->TouchDown(centre.x, screen_h - centre.y);
    h_->Step();
    h_->TouchUp();
    h_->Step();
  }

  eng::test::TempDir temp_{"parapet_states"};
  fs::path content_before_;
  std::unique_ptr<ClientHarness> h_;
  std::vector<std::string> msgs_;
  std::vector<VOLoadingUpdateInfo> updates_;
};

TEST_F(GameStates, StartUpReachesTheLobbyWithItsMessagesAndProgress) {
  const std::vector<std::string> later_run{std::string(TypeMsgIds::DOT_GAME_OPEN),
                                           std::string(TypeMsgIds::DOT_GAME_LOGIN),
                                           std::string(TypeMsgIds::DOT_GAME_ROLE_LOGIN)};
  // The first run differs by one message placed in front, so its list is built from the later
  // run's and the two cannot drift apart.
  std::vector<std::string> first_run = later_run;
  first_run.insert(first_run.begin(), std::string(TypeMsgIds::DOT_GAME_FIRST_OPEN));

  struct Run {
    const char* what;
    const std::vector<std::string>& dots;
  };
  // The order counts: both runs share one data folder, and the second finds the save that the
  // first writes at the end of its pass.
  for (const Run& run :
       {Run{"first run, empty data folder", first_run}, Run{"second run, save present", later_run}}) {
    SCOPED_TRACE(run.what);
    StartClient();
    ASSERT_TRUE(RunToLobby());

    std::vector<std::string> dots;
    // The recorder also holds the splash and ads messages, so the analytics ones are picked out by
    // prefix and their relative order is kept.
    std::copy_if(msgs_.begin(), msgs_.end(), std::back_inserter(dots),
                 [](const std::string& m) { return m.rfind("dot_", 0) == 0; });
    EXPECT_EQ(dots, run.dots);

    // No progress text for "Loading"; 2 of 3 is 66, not 67.
    ASSERT_EQ(updates_.size(), 2u);
    EXPECT_EQ(updates_[0].percent, 66);
    EXPECT_EQ(updates_[0].content, "已加载:Common(66%)");
    EXPECT_EQ(updates_[1].percent, 100);
    EXPECT_EQ(updates_[1].content, "已加载:Config(100%)");
    EXPECT_FALSE(updates_[0].isError || updates_[1].isError);

    EXPECT_TRUE(
        h_->LogInOrder({"------- StateGameInit ---------- Enter", "------- StateGameLoad ---------- Enter",
                        "LoadProgress:Loading", "LoadProgress:Common", "LoadProgress:Config",
                        "------- StateGameLoad ---------- Exit", "------- StateGameLobby ---------- Enter"}));
    EXPECT_EQ(Count(TypeMsgIds::SPLASH_NATIVE_HIDE), 1);
    EXPECT_EQ(Count(TypeMsgIds::ADS_INIT), 1);
    auto* load = static_cast<StateGameLoad*>(GameManager::Inst()->GetState(TypeStateGame::Load));
    EXPECT_TRUE(load->isLoadComplete);
    EXPECT_FALSE(load->View()->IsShown());
    EXPECT_EQ(eng::ui::UIConfig::tooltipsWin, "ui://Common/PanelHoldTip");
    EXPECT_EQ(eng::ui::UIConfig::defaultFont, "FZLTYJT_C");

    // The lobby music plays, and the click sound becomes the toolkit's default once it is in.
    h_->Step(5);
    EXPECT_EQ(LobbyMusicStarts(), 1);
    EXPECT_EQ(eng::ui::UIConfig::buttonSound, "click");
    // The next run finds a save.
    ProxyPlayer::Inst()->SaveLocalPlayer();
    // Asserted because the second run expects a save on disk; without it that run would count as a
    // first one again.
    ASSERT_TRUE(ProxyPlayer::Inst()->FlushSave());
  }
}

TEST_F(GameStates, LoadingBarFollowsUpdatesOnlyWhileShown) {
  StartClient();
  ASSERT_TRUE(RunToLobby());
  ViewLoading* view = ViewManager::Inst()->GetView<ViewLoading>();
  ASSERT_NE(view->UI(), nullptr);
  ASSERT_NE(view->UI()->b_prg_load, nullptr);
  // Sends the message that loading itself uses, so the view's own observer is tested and not a
  // direct setter.
  const auto send = [](int percent) {
    MsgCenter::N(TypeMsgIds::LOADING_UI_UPDATE, MsgArgs{VOLoadingUpdateInfo{"x", percent, false}});
  };
  send(50);  // hidden since the lobby came
  // The bar still holds the 100 that start-up ended with, which shows that the 50 was ignored
  // while the view was hidden.
  EXPECT_EQ(view->UI()->b_prg_load->value(), 100.0);
  EXPECT_FALSE(view->UI()->visible());
  view->Show();
  send(50);
  EXPECT_EQ(view->UI()->b_prg_load->value(), 50.0);
  EXPECT_TRUE(view->UI()->visible());
  view->Hide();
}

TEST_F(GameStates, ALoadFailureStaysInLoadWithItsTextOnThePage) {
  // A copy of the shipped content whose stage table does not parse.
  const fs::path content = temp_.root() / "content";
  // The damage is done to a copy, so the shipped content stays intact for the other tests.
  fs::copy(content_before_, content, fs::copy_options::recursive);
  {
    std::ofstream bad(content / "Config" / "stage.k", std::ios::trunc);
    // The header names two columns, while the type row and the data row have one each.
    bad << "id\tname\nint\n1\n";
  }
  // Must come before StartClient, because the tables are read while the client loads.
  eng::Paths::SetContentPath(content);
  StartClient();
  ASSERT_TRUE(h_->RunUntil([this] { return !updates_.empty() && updates_.back().isError; }, kStartFrames));
  // Runs on past the failure, so that a late switch to the lobby or a further update would show in
  // the checks below.
  h_->Step(30);

  EXPECT_TRUE(InState(TypeStateGame::Load));
  EXPECT_EQ(h_->LogIndexOf("------- StateGameLobby ---------- Enter"), -1);
  EXPECT_TRUE(h_->LogContains("GameLoad Error!"));
  EXPECT_TRUE(h_->LogContains("stage.k")) << "the log names the file that failed";
  ASSERT_EQ(updates_.size(), 2u) << "Common's progress, then the failure, nothing after";
  EXPECT_EQ(updates_[1].content, "加载出错:Config");
  // The percentage stays at what Common had reached, since Config did not finish.
  EXPECT_EQ(updates_[1].percent, 66);

  ViewLoading* view = ViewManager::Inst()->GetView<ViewLoading>();
  EXPECT_TRUE(view->IsShown());
  EXPECT_EQ(view->ErrorText(), "加载出错:Config");
  auto* tip = view->UI()->GetChild<eng::ui::UITextField>(ViewLoading::kTipTextName);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->text(), "加载出错:Config");
  EXPECT_EQ(Count(TypeMsgIds::ADS_INIT), 0);
}

TEST_F(GameStates, StartButtonEntersBattleAndTheLobbyIsSetUpOnce) {
  StartClient();
  ASSERT_TRUE(RunToLobby());
  h_->Step(5);
  // HasInstance looks without creating. Asking through Inst() would make the missing module and
  // hide the fault this list is meant to find.
  const std::vector<std::pair<const char*, bool>> made{
      {"PlayerManager", PlayerManager::HasInstance()},
      {"HintManager", HintManager::HasInstance()},
      {"TipsManager", TipsManager::HasInstance()},
      {"RuntimeResLoadManager", RuntimeResLoadManager::HasInstance()},
      {"SelfBattlePlayerManager", SelfBattlePlayerManager::HasInstance()},
      {"EnemyGenerateManager", EnemyGenerateManager::HasInstance()},
      {"ExplosiveManager", ExplosiveManager::HasInstance()},
      {"WeaponGenerateManager", WeaponGenerateManager::HasInstance()},
      {"ScenesManager", ScenesManager::HasInstance()},
      {"HitManager", HitManager::HasInstance()},
      {"EffectManager", EffectManager::HasInstance()},
      {"HudTextManager", HudTextManager::HasInstance()},
      {"TimeManager", TimeManager::HasInstance()}};
  for (const auto& [name, exists] : made) {
    EXPECT_TRUE(exists) << name << " is made by the time the lobby shows";
  }
  ViewLobby* lobby_view = ViewManager::Inst()->GetView<ViewLobby>();
  ASSERT_NE(lobby_view->UI(), nullptr);
  ASSERT_NE(lobby_view->UI()->b_btn_start, nullptr);
  // Taken before the first battle, as the lower bound for the module count at the end.
  const std::size_t modules = SingletonRegistry::Count();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first start: the scene loads" : "second start: the scene is there");
    h_->ClearLog();
    // Emptied per round, so the count of 1 below belongs to this tap alone.
    msgs_.clear();
    Tap(*lobby_view->UI()->b_btn_start);
    ASSERT_TRUE(h_->RunUntil([this] { return InState(TypeStateGame::Battle); }, kStartFrames));
    EXPECT_EQ(Count(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE), 1);
    EXPECT_TRUE(h_->LogInOrder(
        {"------- StateGameLobby ---------- Exit", "------- StateGameBattle ---------- Enter"}));
    // In battle the lobby state must have no observer for this message, and after the return
    // exactly one. A leftover registration would make the second number 2, and one tap would then
    // be handled twice.
    EXPECT_EQ(MsgCenter::Inst()->ObserverCount(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE,
                                               GameManager::Inst()->GetState(TypeStateGame::Lobby)),
              0u);
    h_->Step(3);

    GameManager::Inst()->SwitchState(TypeStateGame::Lobby);
    h_->Step(3);
    // The clip list covers the client's whole life, so 1 means that neither return to the lobby
    // started the track again.
    EXPECT_EQ(LobbyMusicStarts(), 1) << "the lobby music goes on across the battle";
    EXPECT_EQ(GameManager::Inst()->LastBgAudioIndex, 1);
    EXPECT_EQ(ViewManager::Inst()->GetView<ViewLobby>(), lobby_view) << "no second lobby view";
    EXPECT_EQ(MsgCenter::Inst()->ObserverCount(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE,
                                               GameManager::Inst()->GetState(TypeStateGame::Lobby)),
              1u);
  }
  // The battle itself may have made its own modules; the lobby's second entry made none.
  GameManager::Inst()->SwitchState(TypeStateGame::Lobby);
  // Counted after one switch to the lobby and compared after another, so modules made by the
  // battles are in both numbers and cannot blur the result.
  const std::size_t after_battles = SingletonRegistry::Count();
  GameManager::Inst()->SwitchState(TypeStateGame::Lobby);
  EXPECT_EQ(SingletonRegistry::Count(), after_battles);
  EXPECT_GE(after_battles, modules);
}

TEST_F(GameStates, EveryRegistrationOfTheRunningGameNamesItsHandler) {
  StartClient();
  ASSERT_TRUE(RunToLobby());
  ViewLobby* lobby_view = ViewManager::Inst()->GetView<ViewLobby>();
  ASSERT_TRUE(lobby_view->UI() != nullptr && lobby_view->UI()->b_btn_start != nullptr);
  Tap(*lobby_view->UI()->b_btn_start);
  ASSERT_TRUE(h_->RunUntil([this] { return InState(TypeStateGame::Battle); }, kStartFrames));
  h_->Step(30);  // the HUD shown, the actors arriving
  // "<id> <Owner>:<Function>": the function part is a plain name, not a type.
  // Handlers of the scripted menus are named by their place: "<id> LuaTable:lua <file>:<line>".
  const std::regex named(R"(^\S+ ([A-Za-z_]\w*(<.*>)?:[A-Za-z_]\w*|LuaTable:lua Lua/\S+\.lua:\d+)$)");
  int checked = 0;
  for (const std::string& line : MsgCenter::Inst()->DescribeAll()) {
    // gtest names a test's class after its fixture and test, so the recorders from StartClient
    // have an owner that begins this way.
    if (line.find(" GameStates_") != std::string::npos) {
      continue;  // this test's own observers
    }
    ++checked;
    EXPECT_TRUE(std::regex_match(line, named)) << line;
  }
  // Guards against an empty or nearly empty listing, with which the loop would pass without
  // checking much.
  EXPECT_GT(checked, 20);
}

TEST_F(GameStates, ClearBgmStopsTheLobbyMusicAndTheNextEntryPlaysItAgain) {
  StartClient();
  ASSERT_TRUE(RunToLobby());
  h_->Step(5);
  // The starting point for the 2 at the end: one start from entering the lobby, one from entering
  // it after the clear.
  ASSERT_EQ(LobbyMusicStarts(), 1);
  auto* lobby = static_cast<StateGameLobby*>(GameManager::Inst()->GetState(TypeStateGame::Lobby));
  lobby->ClearBgm();
  // The index is 1 while the lobby track is current; -1 marks that there is none, so the next
  // entry has to start it again.
  EXPECT_EQ(GameManager::Inst()->LastBgAudioIndex, -1);
  h_->Step(2);
  EXPECT_EQ(Device().PlayingCount(), 0u);
  GameManager::Inst()->SwitchState(TypeStateGame::Lobby);
  h_->Step(5);
  EXPECT_EQ(LobbyMusicStarts(), 2);
}

TEST_F(GameStates, AutoPlayRunsBattlesThroughTheResultPanelsOrFailsPastTheFrameCap) {
  struct Case {
    const char* what;
    int battles;
    int64_t battleFrames;
    int status;
    const char* out_has;
    const char* err_has;
  };
  for (const Case& c :
       {Case{"one battle of the first stage", 1, 36000, 0, "battle 1: stage 1 win kills 4/4", ""},
        Case{"a cap no battle can meet", 1, 10, 1, "", "battle 1 (stage 1) did not end within 10 frames"}}) {
    SCOPED_TRACE(c.what);
    // Replaces the folder from SetUp and must precede StartClient. With a shared folder, the stage
    // stored after a win would change the stage the next case begins with.
    eng::Paths::SetPersistentDataPath(temp_.root() / c.what);  // each case from an empty data folder
    StartClient();
    std::ostringstream out;
    std::ostringstream err;
    const int status = parapet::RunAutoPlay(
        h_->engine(), [this] { h_->Step(); },
        parapet::AutoPlayOptions{.battles = c.battles, .battleFrames = c.battleFrames}, out, err);
    EXPECT_EQ(status, c.status) << err.str();
    EXPECT_NE(out.str().find(c.out_has), std::string::npos) << out.str();
    EXPECT_NE(err.str().find(c.err_has), std::string::npos) << err.str();
    if (c.status == 0) {
      EXPECT_NE(out.str().find("autoplay: 1 battles"), std::string::npos) << out.str();
      EXPECT_NE(out.str().find("stored stage 2"), std::string::npos) << "a win moves the stored stage on";
    }
  }
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// A save that cannot be read gives a new record; the lobby tells the player once, naming where
// the old file is kept, and a later start with a good save says nothing.
TEST_F(GameStates, ALobbyAfterAnUnreadableSaveSaysTheProgressWasResetOnce) {
  // Resolved after SetUp has moved the data path, so the broken save lands in the scratch folder,
  // and written before StartClient so that the first load meets it.
  const fs::path save = ProxyPlayer::SAVE_DIRE_PATH() / ProxyPlayer::SAVE_DATA_FILE_NAME;
  fs::create_directories(save.parent_path());
  std::ofstream(save, std::ios::binary) << "not a save at all";
  // Looks at the hints on screen at this moment, so the number falls again when a hint goes. The
  // tests therefore poll it frame by frame.
  const auto reset_hints = [] {
    int n = 0;
    for (const HintCom* hint : HintManager::Inst()->hintListShowing) {
      // Both parts must be in the same hint: that the save was reset, and the name under which the
      // old file is kept.
      n += hint->Text().find("could not be read and was reset") != std::string::npos &&
                   hint->Text().find(".damaged") != std::string::npos
               ? 1
               : 0;
    }
    return n;
  };
  StartClient();
  ASSERT_TRUE(RunToLobby());
  EXPECT_TRUE(h_->RunUntil([&] { return reset_hints() == 1; }, 30)) << "the lobby says so";
  h_->Step(60);
  // At most 1, not exactly 1, because the hint may have left the screen within the 60 frames; 2
  // would mean it was repeated.
  EXPECT_LE(reset_hints(), 1) << "once";

  StartClient();  // the new record was saved meanwhile (or is now): no notice
  ASSERT_TRUE(RunToLobby());
  // Here running out of frames is the success: for 60 frames no such hint appeared.
  EXPECT_FALSE(h_->RunUntil([&] { return reset_hints() > 0; }, 60));
}

}  // namespace
}  // namespace game
