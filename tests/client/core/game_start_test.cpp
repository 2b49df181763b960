// Start-up through the harness, the game state switch log lines, and the application events
// that the entry turns into messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/callback.h"
#include "client/core/const.h"
#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/game/game.h"
#include "client/game/game_manager.h"
#include "client/game/states/state_game_load.h"
#include "tests/support/client_harness.h"

namespace game {
namespace {

using test::ClientHarness;
using test::ClientHarnessOptions;

// Checks the client's start-up, the game manager's state switches and the application's pause and
// quit events, mostly through captured log lines. A default harness boots the client, and three
// steps bring it to the Load state; tests that need an earlier moment turn booting off and start
// the parts themselves. The switch tests share a fixture that has already reached Load and emptied
// the log.
TEST(GameStart, ThreeFramesReachInitThenLoadInOrder) {
  ClientHarness h;
  h.Step(3);
  EXPECT_TRUE(
      h.LogInOrder({"------------ init ModuleGame ----------------", "OnGameStart ... try game start!",
                    "------- StateGameInit ---------- Enter", "------- StateGameInit ---------- Exit",
                    "------- StateGameLoad ---------- Enter"}));
  // The searched text names no state, so an Exit line from any state would count here.
  EXPECT_GT(h.LogIndexOf("---------- Exit"), h.LogIndexOf("------- StateGameInit ---------- Enter"))
      << "the first switch writes no Exit line";
  EXPECT_EQ(h.LogCount("OnGameStart ..."), 1);
  EXPECT_EQ(GameManager::Inst()->CurrentType(), TypeStateGame::Load);
}

// Game raises GAME_START one frame after the modules' initialisation, not in the same frame
// and not later.
TEST(GameStart, GameStartComesOneFrameAfterTheModulesAreInitialised) {
  ClientHarness h(ClientHarnessOptions{.boot = false});
  BootClient();
  int init_frame = -1;
  int start_frame = -1;
  // Frame 0 looks at the log after booting but before any step. The loop ends once the start line
  // is seen, and the limit of six steps keeps a start that never comes from hanging the test.
  for (int frame = 0; frame <= 6 && start_frame < 0; ++frame) {
    if (frame > 0) { h.Step(1); }
    if (init_frame < 0 && h.LogContains("------------ init ModuleGame")) { init_frame = frame; }
    if (h.LogContains("OnGameStart ... try game start!")) { start_frame = frame; }
  }
  // Needed before the comparison: with no init line, init_frame stays -1, and a start line at
  // frame 0 would satisfy -1 + 1 = 0.
  ASSERT_GE(init_frame, 0);
  EXPECT_EQ(start_frame, init_frame + 1);
}

// The message is raised while the manager exists but before its Init, and the test expects neither
// the start line nor a current state.
TEST(GameStart, GameStartBeforeModuleInitIsLost) {
  ClientHarness h(ClientHarnessOptions{.boot = false});
  GameManager::Inst()->PreInit();  // exists, but its Init has not run
  MsgCenter::N(TypeMsgIds::GAME_START, MsgArgs{std::string("too early")});
  EXPECT_FALSE(h.LogContains("OnGameStart ..."));
  EXPECT_EQ(GameManager::Inst()->StateCurrent(), nullptr);
}

// Both harnesses live in one process, one after the other. A count of 1 in the second run shows
// that the state was entered again and that the first run's lines are gone.
TEST(GameStart, EachModuleHasItsRunFreshInTheNextHarness) {
  for (int run = 0; run < 2; ++run) {
    ClientHarness h;
    h.Step(3);
    EXPECT_EQ(h.LogCount("------- StateGameInit ---------- Enter"), 1) << "run " << run;
  }
}

class GameManagerSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    h_.Step(3);
    // A fatal failure in SetUp makes the test framework skip the test body, so no switch is judged
    // from a wrong starting state.
    ASSERT_EQ(GameManager::Inst()->CurrentType(), TypeStateGame::Load);
    h_.ClearLog();
  }
  ClientHarness h_;
};

TEST_F(GameManagerSwitch, ReenteringTheCurrentStateExitsThenEnters) {
  IState* load = GameManager::Inst()->StateCurrent();
  GameManager::Inst()->SwitchState(TypeStateGame::Load);
  // Re-entry runs Exit and Enter on the same state object; it does not replace it.
  EXPECT_EQ(GameManager::Inst()->StateCurrent(), load);
  const auto lines = h_.LogLines();
  // The switch lines come first; whatever Load's own Enter logs follows them.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "------- StateGameLoad ---------- Exit");
  EXPECT_EQ(lines[1].text, "------- StateGameLoad ---------- Enter");
}

TEST_F(GameManagerSwitch, StatesLiveUnderTheirKeys) {
  struct Case {
    TypeStateGame key;
    const char* enter_line;
  };
  // The order matters: the second Battle is a re-entry, and the last Lobby is a return to a state
  // already left. Clearing the log each time stops an earlier Enter line from satisfying a later
  // case.
  for (const Case& c : {Case{TypeStateGame::Lobby, "------- StateGameLobby ---------- Enter"},
                        Case{TypeStateGame::Battle, "------- StateGameBattle ---------- Enter"},
                        Case{TypeStateGame::Battle, "------- StateGameBattle ---------- Enter"},
                        Case{TypeStateGame::Lobby, "------- StateGameLobby ---------- Enter"}}) {
    h_.ClearLog();
    GameManager::Inst()->SwitchState(c.key);
    EXPECT_EQ(GameManager::Inst()->CurrentType(), c.key);
    EXPECT_TRUE(h_.LogContains(c.enter_line)) << c.enter_line;
  }
}

TEST_F(GameManagerSwitch, SwitchToAKeyWithoutAStateIsRefusedWithAnError) {
  for (TypeStateGame key : {TypeStateGame::Login, TypeStateGame::Update}) {
    h_.ClearLog();
    GameManager::Inst()->SwitchState(key);
    EXPECT_EQ(GameManager::Inst()->CurrentType(), TypeStateGame::Load);
    const auto lines = h_.LogLines();
    ASSERT_EQ(lines.size(), 1u) << "no Exit line: the current state stays";
    EXPECT_EQ(lines[0].kind, eng::log::LogKind::Error);
    EXPECT_NE(lines[0].text.find(ToString(key)), std::string::npos) << lines[0].text;
  }
}

TEST(GameEvents, PauseAndResumeRaiseGamePauseAndSetTheApplicationReason) {
  ClientHarness h;
  h.Step(3);
  std::vector<bool> seen;
  std::vector<bool> pause_flag_seen;
  int stops = 0;
  MsgCenter::A(TypeMsgIds::GAME_PAUSE, &h, CallbackId::Token(&h, 1), [&](bool paused) {
    seen.push_back(paused);
    // Sampling the flag inside the handler shows its value at the moment of delivery, which a
    // check after the call could not.
    pause_flag_seen.push_back(Const::IsPause());
  });
  MsgCenter::A(TypeMsgIds::GAME_STOP, &h, CallbackId::Token(&h, 2), [&] { ++stops; });

  // The application's pause alone sets the flag, already when GAME_PAUSE arrives.
  ASSERT_FALSE(Const::IsPause());
  h.engine().SetApplicationPaused(true);
  EXPECT_TRUE(Const::HasPauseReason(PauseReason::Application));
  h.engine().SetApplicationPaused(false);
  EXPECT_FALSE(Const::IsPause());
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(pause_flag_seen, (std::vector<bool>{true, false}));

  // With the menu's reason held, the two records part: the resume delivers false, because the
  // message carries the application's state, while the flag stays true for the menu.
  Const::SetPauseReason(PauseReason::Menu, true);
  h.engine().SetApplicationPaused(true);
  h.engine().SetApplicationPaused(false);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(pause_flag_seen, (std::vector<bool>{true, false, true, true}))
      << "a menu's pause outlives the resume";
  EXPECT_FALSE(Const::HasPauseReason(PauseReason::Application));
  Const::SetPauseReason(PauseReason::Menu, false);
  EXPECT_FALSE(Const::IsPause());

  h.engine().Quit();
  // No step lies between, so the stop message must arrive during Quit itself.
  EXPECT_EQ(stops, 1);
  // The handlers capture local variables that are destroyed before h, so they are removed here,
  // before the harness is torn down.
  MsgCenter::R(TypeMsgIds::GAME_PAUSE, &h);
  MsgCenter::R(TypeMsgIds::GAME_STOP, &h);
}

}  // namespace
}  // namespace game
