// Global constants: the pause flag holds while any reason holds, and the server list is built
// from the configured address, which refuses values that could change the entry's form.
#include "client/core/const.h"

#include <gtest/gtest.h>

#include <string>

#include "client/core/game_params.h"
#include "engine/platform/config_store.h"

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
      {PauseReason::Menu, true, true},          {PauseReason::Application, true, true},
      {PauseReason::Application, false, true},  // resuming the app keeps the menu's pause
      {PauseReason::Application, false, true},  // repeated resume changes nothing
      {PauseReason::Menu, false, false},        {PauseReason::Application, true, true},
      {PauseReason::Application, false, false},
  };
  int i = 0;
  for (const Step& s : steps) {
    Const::SetPauseReason(s.reason, s.on);
    EXPECT_EQ(Const::IsPause(), s.paused_after) << "step " << i++;
  }
}

TEST(GameParams, ServerListComesFromTheSettingsStoreAndRefusesMalformedEntries) {
  eng::ConfigStore& store = eng::ConfigStore::Process();
  store.Erase(GameParams::kServerListKey);
  EXPECT_EQ(GameParams::SERVER_LIST(), (std::vector<std::string>{"127.0.0.1:外网正式服:8011"}));
  EXPECT_EQ(GameParams::UI_DESIGN_WIDTH_HALF, 320);

  store.Set(GameParams::kServerListKey, "game-1.example.net:外网正式服:8011, 10.0.0.2:test:9000");
  EXPECT_EQ(GameParams::SERVER_LIST(),
            (std::vector<std::string>{"game-1.example.net:外网正式服:8011", "10.0.0.2:test:9000"}));
  // Entries that would change the form (or name no usable port) are left out; the rest stay.
  store.Set(GameParams::kServerListKey, "a b:x:1,evil\n:x:1,x/y:l:2,host:9000,h:l:0,h:l:65536,ok:l:7");
  EXPECT_EQ(GameParams::SERVER_LIST(), (std::vector<std::string>{"ok:l:7"}));
  store.Erase(GameParams::kServerListKey);
}

}  // namespace
}  // namespace game
