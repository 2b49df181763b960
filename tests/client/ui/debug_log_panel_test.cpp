// The on-screen log on a headless client: F2 shows and hides it in the top view layer, the
// sink's lines fill a few recycled rows in their level colours, the level toggles filter, the
// wheel and a drag scroll it, and Upload without a player record is refused as the sink says.
#include "client/ui/debug_log_panel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "client/diagnostics/debug_log.h"
#include "client/ui/view_manager.h"
#include "engine/platform/paths.h"
#include "engine/ui/scroll_pane.h"
#include "engine/ui/ui_text_field.h"
#include "tests/client/ui/ui_client_fixture.h"

namespace game {
namespace {

using eng::log::LogKind;

class DebugLogPanelTest : public clientui_test::UiClientTest {
 protected:
  DebugLogPanelTest() : previous_(eng::Paths::PersistentDataPath()) {
    dir_ = std::filesystem::temp_directory_path() / ("parapet_panel_" + std::to_string(::getpid()));
    eng::Paths::SetPersistentDataPath(dir_);
    DebugLog::Init();
    ViewManager::Inst();
  }
  ~DebugLogPanelTest() override {
    game::SingletonRegistry::DestroyAll();
    ShutdownEngine();  // the panel goes with its object
    DebugLog::Shutdown();
    eng::Paths::SetPersistentDataPath(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void PressF2() {
    engine().input().PressKey(eng::Key::F2);
    Step(1);
  }
  // Texts of the items in use, by row.
  std::map<int, std::string> ShownRows(DebugLogPanel& panel) {
    std::map<int, std::string> out;
    for (const QvUIWarpContentItem* item : panel.list().listItem()) {
      auto* cell = static_cast<eng::ui::UIComponent*>(item->gameObject());
      out[item->Index()] = cell->GetChild<eng::ui::UITextField>("title")->text();
    }
    return out;
  }

  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

TEST_F(DebugLogPanelTest, F2ShowsThePanelInTheTopLayerAndHidesItAgain) {
  DebugLogPanel* panel = DebugLogPanel::Install(false);
  ASSERT_NE(panel, nullptr);
  Step(1);
  EXPECT_FALSE(panel->IsShown());
  EXPECT_FALSE(panel->view()->onStage());
  PressF2();
  EXPECT_TRUE(panel->IsShown());
  EXPECT_EQ(panel->view()->parent(), ViewManager::Inst()->gameView->layerConnectingTip.get());
  PressF2();
  EXPECT_FALSE(panel->IsShown());
  EXPECT_FALSE(panel->view()->onStage());
  // Hidden, it is not told about new lines; shown again, it catches up at once.
  eng::log::Info("while hidden");
  Step(1);
  EXPECT_EQ(panel->rowCount(), 0);
  PressF2();
  EXPECT_GE(panel->rowCount(), 1);
  EXPECT_EQ(panel->RowLine(panel->rowCount() - 1).text, "while hidden");
}

TEST_F(DebugLogPanelTest, ThousandsOfLinesUseAFewRowsInLevelColoursAndTheTogglesFilter) {
  DebugLogPanel* panel = DebugLogPanel::Install(true);
  ClearLog();
  for (int i = 0; i < 900; ++i) {
    const LogKind kind = i % 3 == 0 ? LogKind::Log : i % 3 == 1 ? LogKind::Warning : LogKind::Error;
    DebugLog::HandleLog("line " + std::to_string(i), "", kind);
  }
  Step(1);
  EXPECT_EQ(panel->rowCount(), 900);
  EXPECT_EQ(panel->list().itemCount(), static_cast<size_t>(panel->list().viewCount));
  const auto rows = ShownRows(*panel);
  ASSERT_TRUE(rows.count(0) && rows.count(2));
  EXPECT_EQ(rows.at(0), "line 0");
  for (const QvUIWarpContentItem* item : panel->list().listItem()) {
    auto* cell = static_cast<eng::ui::UIComponent*>(item->gameObject());
    const OutputLevel want = item->Index() % 3 == 0   ? OutputLevel::eLog
                             : item->Index() % 3 == 1 ? OutputLevel::eLogWaning
                                                      : OutputLevel::eLogError;
    EXPECT_EQ(cell->GetChild<eng::ui::UITextField>("title")->color(), DebugLogPanel::LevelColour(want));
  }

  // Tapping the Warning toggle hides warnings; the rows are the info and error lines only.
  TapObject(*panel->levelToggle(OutputLevel::eLogWaning));
  EXPECT_FALSE(panel->IsLevelShown(OutputLevel::eLogWaning));
  EXPECT_EQ(panel->rowCount(), 600);
  EXPECT_EQ(ShownRows(*panel).at(1), "line 2");
  panel->SetLevelShown(OutputLevel::eLog, false);
  EXPECT_EQ(panel->rowCount(), 300);
  EXPECT_EQ(ShownRows(*panel).at(0), "line 2");
  EXPECT_FALSE(panel->levelToggle(OutputLevel::eLog)->selected());
}

TEST_F(DebugLogPanelTest, TheWheelAndADragScrollTheList) {
  DebugLogPanel* panel = DebugLogPanel::Install(true);
  for (int i = 0; i < 500; ++i) { DebugLog::HandleLog("l" + std::to_string(i), "", LogKind::Log); }
  Step(1);
  eng::ui::ScrollPane* pane = panel->scrollView()->scrollPane();
  const eng::ui::Vec2 mid = panel->scrollView()->LocalToRoot({300.0F, 200.0F});
  const eng::ui::Vec2 screen = root().RootToScreen(mid);
  engine().input().MovePointer({screen.x, screen.y});
  engine().input().AddWheel({0.0F, -2.0F});  // two steps down
  Step(1);
  EXPECT_FLOAT_EQ(pane->posY(), 2 * DebugLogPanel::kWheelLines * DebugLogPanel::kLineHeight);
  EXPECT_EQ(panel->list().curScrollPerLineIndex(), 6);
  // Over the bar, the wheel does nothing.
  const eng::ui::Vec2 bar = root().RootToScreen(panel->view()->LocalToRoot({300.0F, 20.0F}));
  engine().input().MovePointer({bar.x, bar.y});
  engine().input().AddWheel({0.0F, -2.0F});
  Step(1);
  EXPECT_FLOAT_EQ(pane->posY(), 168.0F);

  // A drag upwards by 200 pixels scrolls 200 units on (scale 1 at 640 x 1136).
  TouchDown(screen.x, screen.y);
  Step(1);
  for (int dy = 20; dy <= 200; dy += 20) {
    TouchMove(screen.x, screen.y + static_cast<float>(dy));
    Step(1);
  }
  TouchUp();
  Step(1);
  EXPECT_NEAR(pane->posY(), 168.0F + 200.0F, 0.5F);
  EXPECT_EQ(ShownRows(*panel).begin()->first, static_cast<int>(368.0F / DebugLogPanel::kLineHeight));
}

// Lines arriving keep the scroll position and leave every shown row on the item that showed it,
// so nothing already on screen is filled again.
TEST_F(DebugLogPanelTest, NewLinesLeaveTheShownRowsWhereTheyAre) {
  DebugLogPanel* panel = DebugLogPanel::Install(true);
  for (int i = 0; i < 100; ++i) { DebugLog::HandleLog("a" + std::to_string(i), "", LogKind::Log); }
  Step(1);
  eng::ui::ScrollPane* pane = panel->scrollView()->scrollPane();
  pane->SetPosY(40 * DebugLogPanel::kLineHeight + 5.0F);
  Step(1);
  std::map<int, eng::ui::UIObject*> before;
  for (const QvUIWarpContentItem* item : panel->list().listItem()) {
    before[item->Index()] = item->gameObject();
  }
  for (int i = 0; i < 50; ++i) { DebugLog::HandleLog("b" + std::to_string(i), "", LogKind::Warning); }
  Step(1);
  EXPECT_EQ(panel->rowCount(), 150);
  EXPECT_FLOAT_EQ(pane->posY(), 40 * DebugLogPanel::kLineHeight + 5.0F);
  std::map<int, eng::ui::UIObject*> after;
  for (const QvUIWarpContentItem* item : panel->list().listItem()) {
    after[item->Index()] = item->gameObject();
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(ShownRows(*panel).at(40), "a40");
}

TEST_F(DebugLogPanelTest, UploadWithoutAPlayerRecordIsRefused) {
  DebugLogPanel* panel = DebugLogPanel::Install(true);
  Step(1);
  ClearLog();
  TapObject(*panel->uploadButton());
  EXPECT_EQ(LogCount("log upload refused: the player id is empty"), 1);
}

}  // namespace
}  // namespace game
