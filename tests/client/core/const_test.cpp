// Global constants: the pause flag holds while any reason holds, and the server list is built
// from the configured address, which refuses values that could change the entry's form.
#include "client/core/const.h"

#include <gtest/gtest.h>

#include <string>

#include "client/core/game_params.h"

namespace game {
namespace {

TEST(Const, IsPauseHoldsWhileAnyReasonHolds) {
  Const::ClearPauseReasons();
  struct Step {
    PauseReason reason;
    bool on;
    bool paused_after;
  };
  const Step steps[] = {
      {PauseReason::Menu, true, true},
      {PauseReason::Application, true, true},
      {PauseReason::Application, false, true},  // resuming the app keeps the menu's pause
      {PauseReason::Application, false, true},  // repeated resume changes nothing
      {PauseReason::Menu, false, false},
      {PauseReason::Application, true, true},
      {PauseReason::Application, false, false},
  };
  int i = 0;
  for (const Step& s : steps) {
    Const::SetPauseReason(s.reason, s.on);
    EXPECT_EQ(Const::IsPause(), s.paused_after) << "step " << i++;
  }
}

TEST(GameParams, ServerListUsesTheConfiguredAddress) {
  ASSERT_EQ(GameParams::ServerAddress(), GameParams::kDefaultServerAddress);
  EXPECT_EQ(GameParams::SERVER_LIST(), (std::vector<std::string>{"127.0.0.1:外网正式服:8011"}));
  EXPECT_EQ(GameParams::UI_DESIGN_WIDTH_HALF, 320);

  ASSERT_TRUE(GameParams::SetServerAddress("game-1.example.net"));
  EXPECT_EQ(GameParams::SERVER_LIST().front(), "game-1.example.net:外网正式服:8011");
  for (const char* bad : {"", "host:9000", "a b", "evil\n:x:1", "x/y"}) {
    EXPECT_FALSE(GameParams::SetServerAddress(bad)) << bad;
    EXPECT_EQ(GameParams::ServerAddress(), "game-1.example.net") << bad;
  }
  ASSERT_TRUE(GameParams::SetServerAddress(GameParams::kDefaultServerAddress));
}

}  // namespace
}  // namespace game
