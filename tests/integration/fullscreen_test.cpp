// F11 in a real window on a virtual display with no window manager: nobody grants a full-screen
// request there, so the window itself must come to cover the display with the whole letterboxed
// picture in it, and the second F11 must bring back the window where it was. Needs Xvfb,
// xdotool, xwininfo and ImageMagick (scripts/setup installs them); skipped when one is missing.
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tests/integration/desktop_session.h"

namespace {

using namespace desktop_test;

struct Geometry {
  int x = -1;
  int y = -1;
  int width = -1;
  int height = -1;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.width << " x " << g.height << " at " << g.x << "," << g.y;
}

// What the X server says of the window (not what the game believes).
Geometry WindowGeometry(const std::string& env, const std::string& window) {
  const std::string info = Shell(env + "xwininfo -id " + window);
  Geometry g;
  std::smatch m;
  if (std::regex_search(info, m, std::regex(R"(Absolute upper-left X:\s+(-?\d+))"))) {
    g.x = std::stoi(m[1]);
  }
  if (std::regex_search(info, m, std::regex(R"(Absolute upper-left Y:\s+(-?\d+))"))) {
    g.y = std::stoi(m[1]);
  }
  if (std::regex_search(info, m, std::regex(R"(Width:\s+(\d+))"))) { g.width = std::stoi(m[1]); }
  if (std::regex_search(info, m, std::regex(R"(Height:\s+(\d+))"))) { g.height = std::stoi(m[1]); }
  return g;
}

// Brightness (0..1) of screen pixel (x, y) in a screenshot of the whole display.
double Brightness(const fs::path& shot, int x, int y) {
  const std::string text = Shell("convert " + shot.string() + " -format '%[fx:p{" + std::to_string(x) + "," +
                                 std::to_string(y) + "}.intensity]' info:");
  return text.empty() ? -1.0 : std::stod(text);
}

TEST(Fullscreen, WithoutAWindowManagerF11CoversTheDisplayWithTheWholePictureAndComesBack) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "import", "convert"}) {
    if (!OnPath(tool)) { GTEST_SKIP() << tool << " is not installed"; }
  }
  const fs::path dir = fs::temp_directory_path() / ("parapet-fullscreen-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string display = FreeDisplay();
  const std::string env = "DISPLAY=" + display + " ";
  Child xvfb({"Xvfb", display, "-screen", "0", "1280x1024x24"}, display, dir / "xvfb.log");
  ASSERT_TRUE(WaitFor([&] { return fs::exists("/tmp/.X11-unix/X" + display.substr(1)); }, 10s))
      << "no display";
  const fs::path log_path = dir / "game.log";
  Child game(
      {PARAPET_BINARY, "--audio", "virtual", "--log-level", "info", "--data-dir", (dir / "data").string()},
      display, log_path);
  ASSERT_GT(game.pid(), 0);
  std::string window;
  ASSERT_TRUE(WaitFor([&] { return !(window = WindowOf(display, game.pid())).empty(); }, 30s))
      << ReadFile(log_path);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(log_path).find("StateGameLobby") != std::string::npos; }, 60s))
      << ReadFile(log_path);
  std::this_thread::sleep_for(1s);
  const Geometry windowed = WindowGeometry(env, window);
  ASSERT_EQ(windowed.width, 450);

  Shell(env + "xdotool key --window " + window + " F11");
  const Geometry screen{0, 0, 1280, 1024};
  EXPECT_TRUE(WaitFor([&] { return WindowGeometry(env, window) == screen; }, 5s))
      << WindowGeometry(env, window);
  std::this_thread::sleep_for(1s);  // a few frames drawn at the new size
  const fs::path shot = dir / "full.png";
  Shell(env + "import -window root " + shot.string());
  // 1024 rows at 450:800 make a 576-pixel-wide picture from x 352 to 928, black bars beside it.
  EXPECT_LT(Brightness(shot, 100, 512), 0.02) << "left bar";
  EXPECT_GT(Brightness(shot, 360, 512), 0.05) << "the picture's left edge";
  EXPECT_GT(Brightness(shot, 920, 512), 0.05) << "the picture's right edge";
  EXPECT_GT(Brightness(shot, 640, 1020), 0.05) << "the picture's bottom";
  EXPECT_LT(Brightness(shot, 1180, 512), 0.02) << "right bar";

  Shell(env + "xdotool key --window " + window + " F11");
  EXPECT_TRUE(WaitFor([&] { return WindowGeometry(env, window) == windowed; }, 5s))
      << WindowGeometry(env, window);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
