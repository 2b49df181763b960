// The on-screen log drawn offscreen as the executable draws it: 5,000 lines logged over 20 frames (the list
// keeps the last thousand), scrolled to the middle, read back: a handful of items, the rows of
// the middle in their level colours, the dark panel over the game.
// Without an OpenGL context offscreen the test is skipped with the driver's reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/desktop_output.h"
#include "client/diagnostics/debug_log.h"
#include "client/ui/debug_log_panel.h"
#include "engine/platform/paths.h"
#include "engine/ui/scroll_pane.h"
#include "engine/ui/ui_text_field.h"
#include "tests/support/client_harness.h"

namespace {

using parapet::DesktopOutput;

class DebugLogScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    previous_ = eng::Paths::PersistentDataPath();
    dir_ = std::filesystem::temp_directory_path() / ("parapet_logscreen_" + std::to_string(::getpid()));
    eng::Paths::SetPersistentDataPath(dir_);
    harness_ = std::make_unique<game::test::ClientHarness>(game::test::ClientHarnessOptions{.boot = false});
    try {
      output_ = std::make_unique<DesktopOutput>(DesktopOutput::Mode::Offscreen);
    } catch (const std::exception& e) {
      harness_.reset();
      GTEST_SKIP() << "no OpenGL context offscreen: " << e.what();
    }
    game::DebugLog::Init();
    harness_->Boot();
    Frames(10);
  }
  void TearDown() override {
    if (harness_) { harness_->ShutdownEngine(); }
    output_.reset();
    harness_.reset();
    game::DebugLog::Shutdown();
    eng::Paths::SetPersistentDataPath(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      output_->BeginFrame(harness_->engine());
      harness_->engine().RunFrame();
      output_->EndFrame();
    }
  }

  std::unique_ptr<game::test::ClientHarness> harness_;
  std::unique_ptr<DesktopOutput> output_;
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

// Level of line n as logged below: every 10th a warning, every 25th an error.
eng::log::LogKind KindOf(int n) {
  return n % 25 == 0   ? eng::log::LogKind::Error
         : n % 10 == 0 ? eng::log::LogKind::Warning
                       : eng::log::LogKind::Log;
}

TEST_F(DebugLogScreenTest, FiveThousandLinesScrolledToTheMiddle) {
  game::DebugLogPanel* panel = game::DebugLogPanel::Install(true);
  ASSERT_NE(panel, nullptr);
  // 250 lines a frame: a burst, but well inside the hand-over queue's bound.
  for (int n = 1; n <= 5000; ++n) {
    game::DebugLog::HandleLog("line " + std::to_string(n), "", KindOf(n));
    if (n % 250 == 0) { Frames(1); }
  }
  ASSERT_EQ(panel->rowCount(), game::DebugLog::UiLineCount());
  eng::ui::ScrollPane* pane = panel->scrollView()->scrollPane();
  pane->SetPercY(0.5F);
  Frames(2);

  // A handful of items for a thousand rows, all of them inside the middle of the list.
  game::QvUIWarpContent& list = panel->list();
  EXPECT_EQ(list.itemCount(), static_cast<size_t>(list.viewCount));
  const int first_row = static_cast<int>(pane->posY() / game::DebugLogPanel::kLineHeight);
  EXPECT_NEAR(first_row, panel->rowCount() / 2 - 10, 12);

  const DesktopOutput::Frame frame = output_->ReadFrame();
  ASSERT_EQ(frame.width, 640);
  const auto pixel = [&](int x, int y) {
    return &frame.rgba[(static_cast<size_t>(y) * frame.width + x) * 4];
  };
  // Pixels of a box near a colour (tolerance per channel).
  const auto count_near = [&](int x0, int y0, int x1, int y1, const eng::ui::Color& c) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(frame.height, y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(frame.width, x1); ++x) {
        const uint8_t* p = pixel(x, y);
        n += std::abs(p[0] - static_cast<int>(c.r * 255)) < 40 &&
             std::abs(p[1] - static_cast<int>(c.g * 255)) < 40 &&
             std::abs(p[2] - static_cast<int>(c.b * 255)) < 40;
      }
    }
    return n;
  };

  int checked = 0;
  for (const game::QvUIWarpContentItem* item : list.listItem()) {
    auto* cell = static_cast<eng::ui::UIComponent*>(item->gameObject());
    const std::string& text = cell->GetChild<eng::ui::UITextField>("title")->text();
    EXPECT_EQ(text, panel->RowLine(item->Index()).text);
    const int n = std::stoi(text.substr(5));
    EXPECT_GT(n, 4000);  // the list holds the last thousand of the five thousand
    // Fully visible rows only: the glyphs in the row's level colour, none in the others'.
    const eng::ui::Vec2 a = cell->LocalToGlobal({0.0F, 0.0F});
    const eng::ui::Vec2 b = cell->LocalToGlobal({cell->width(), cell->height()});
    const eng::ui::Vec2 view_a = panel->scrollView()->LocalToGlobal({0.0F, 0.0F});
    const eng::ui::Vec2 view_b = panel->scrollView()->LocalToGlobal(panel->scrollView()->size());
    if (a.y < view_a.y || b.y > view_b.y) { continue; }
    const game::OutputLevel level = game::DebugLog::LevelOf(KindOf(n));
    const eng::ui::Color own = game::DebugLogPanel::LevelColour(level);
    const eng::ui::Color warning = game::DebugLogPanel::LevelColour(game::OutputLevel::eLogWaning);
    const int x0 = static_cast<int>(a.x), y0 = static_cast<int>(a.y), x1 = static_cast<int>(b.x),
              y1 = static_cast<int>(b.y);
    EXPECT_GT(count_near(x0, y0, x1, y1, own), 20) << text;
    if (level != game::OutputLevel::eLogWaning) { EXPECT_EQ(count_near(x0, y0, x1, y1, warning), 0) << text; }
    ++checked;
  }
  EXPECT_GE(checked, 18);

  // The panel darkens the game under it; the lobby below it keeps its colours.
  double inside = 0, below = 0;
  for (int x = 0; x < 640; x += 4) {
    inside += pixel(x, 590)[0] + pixel(x, 590)[1] + pixel(x, 590)[2];
    below += pixel(x, 640)[0] + pixel(x, 640)[1] + pixel(x, 640)[2];
  }
  EXPECT_LT(inside * 2, below);
}

}  // namespace
