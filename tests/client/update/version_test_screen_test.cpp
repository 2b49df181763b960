// The update's test screen driven headless through the null debug GUI, and the scene load by name.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/update/version_test.h"
#include "engine/core/scene_loader.h"
#include "engine/drivers/null/null_debug_gui.h"
#include "tests/client/update/update_test_support.h"

namespace game::test {
namespace {

// Drives the update's test scene from load to game start against a test server whose resource
// version is newer and whose one file differs. Button presses go in through the null GUI, and the
// labels drawn in the stepped frames come back out as the result. The GUI is connected to the
// bed's engine, so the bed is declared first and outlives it.
TEST(VersionTestScreen, CheckShowsCheckingThenTheVerdictAndStartGameLoadsTheGameScene) {
  UpdateBed bed;
  bed.ShipVersion("1.0", "1.0");
  bed.ShipIndex({{"Config/a.k", "a"}});
  bed.ServeVersion("1.0", "1.1");
  bed.ServeIndex({{"Config/a.k", "b"}});
  eng::NullDebugGui gui;
  gui.ConnectTo(bed.harness().engine());
  int game_starts = 0;
  RegisterVersionTestScene();
  eng::SceneLoader::Register("Game", [&] { ++game_starts; });
  eng::GameObject::Create("left from before");
  ASSERT_TRUE(eng::SceneLoader::Load(kVersionTestScene));
  bed.harness().Step(2);
  EXPECT_EQ(gui.Buttons(), (std::vector<std::string>{"Check upgrade", "Start Game"}));
  ASSERT_EQ(gui.Labels().size(), 2U);
  EXPECT_EQ(gui.Labels()[0], "Checking");
  EXPECT_EQ(eng::Engine::Get().world().FindByName("left from before"), nullptr);  // the old scene is gone

  gui.Press("Check upgrade");
  std::vector<std::string> seen;
  // Wall-clock bound: a check that never ends falls out of the loop and fails the comparison of
  // seen below instead of hanging the run.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    bed.harness().Step();
    // Records a label only when it changes, so any number of frames showing "Checking" leaves one
    // entry and the expected list doesn't depend on timing.
    if (seen.empty() || seen.back() != gui.Labels()[0]) { seen.push_back(gui.Labels()[0]); }
    if (gui.Labels()[0] != "Checking") { break; }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Checking", "NeedResources"}));
  EXPECT_NE(gui.Labels()[1], "0");  // the frame counter runs

  gui.Press("Start Game");
  bed.harness().Step(2);
  EXPECT_EQ(game_starts, 1);
  EXPECT_EQ(eng::SceneLoader::Current(), "Game");
  EXPECT_EQ(eng::Engine::Get().world().FindByName("VersionTest"), nullptr);
  EXPECT_NE(eng::Engine::Get().world().FindByName("[CoroutineDebugger]"), nullptr);  // kept across loads
  EXPECT_TRUE(gui.Buttons().empty());
  EXPECT_FALSE(eng::SceneLoader::Load("NoSuchScene"));
  gui.Disconnect();
}

}  // namespace
}  // namespace game::test
