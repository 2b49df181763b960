// The game in a real window under a virtual display with a window manager: minimising the
// window, or giving the focus to another window, pauses the battle (no time passes in it and
// neither the player's health nor the enemies' rounds change), and bringing the window back resumes it. Needs
// Xvfb, openbox and xdotool (scripts/setup installs them); skipped when one is missing.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/desktop_session.h"

namespace {

using namespace desktop_test;

// Drives the real game window through xdotool and reads the outcome from the game's own log.
// PauseLines turns the log into a list of pause and resume records, and the test compares the two
// records of each trip away: battle seconds, health and bullets must be equal. Processes start in
// the order display server, window manager, game, and end in reverse as the locals are destroyed,
// so clients leave before their server.
struct PauseLine {
  std::string kind;  // "paused" or "resumed"
  int seconds = 0;
  int health = 0;
  int bullets = 0;
};

// Parses the whole log afresh on each call and keeps log order, so a record's index stays the same
// as the log grows. For example "TimeManager: paused at 12 s of the battle, player health 80,
// bullets fired 5" becomes {"paused", 12, 80, 5}.
std::vector<PauseLine> PauseLines(const std::string& log) {
  static const std::regex line(
      R"(TimeManager: (paused|resumed) at (\d+) s of the battle, player health (-?\d+), bullets fired (\d+))");
  std::vector<PauseLine> out;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
    out.push_back({(*it)[1], std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
  }
  return out;
}

TEST(WindowPause, MinimiseAndFocusLossPauseTheBattleUntilTheWindowIsBack) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "xmessage"}) {
    if (!OnPath(tool)) { GTEST_SKIP() << tool << " is not installed"; }
  }
  const fs::path dir = fs::temp_directory_path() / ("parapet-window-pause-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  int n = 150;
  while (n < 250 && fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) { ++n; }
  const std::string display = ":" + std::to_string(n);
  const std::string env = "DISPLAY=" + display + " ";

  Child xvfb({"Xvfb", display, "-screen", "0", "1280x1024x24"}, display, dir / "xvfb.log");
  // The socket shows that the server is up; a window manager started earlier would find no display
  // to connect to.
  ASSERT_TRUE(WaitFor([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(n)); }, 10s))
      << "no display";
  Child wm({"openbox"}, display, dir / "openbox.log");
  std::this_thread::sleep_for(500ms);
  const fs::path log_path = dir / "game.log";
  Child game({PARAPET_BINARY, "--autoplay", "--battles", "1", "--audio", "virtual", "--log-level", "info",
              "--data-dir", (dir / "data").string()},
             display, log_path);
  ASSERT_GT(game.pid(), 0);
  ASSERT_TRUE(WaitFor(
      [&] { return ReadFile(log_path).find("StateGameBattle ---------- Enter") != std::string::npos; }, 60s))
      << ReadFile(log_path);
  std::this_thread::sleep_for(3s);  // into the battle: the enemies are out and firing
  std::string window = Shell(env + "xdotool search --pid " + std::to_string(game.pid()) + " | tail -n1");
  // The id is pasted into later shell commands, so the trailing newline goes; it would also make
  // an empty result look like a window.
  while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) { window.pop_back(); }
  ASSERT_FALSE(window.empty()) << "no game window";

  // The parameter before is the number of records already logged: 0 for the first trip, and 2 for
  // the second, since the first leaves one pause and one resume. The new pair is then found at
  // before and before + 1.
  auto expect_pause_and_resume = [&](const char* how, size_t before, const std::function<void()>& away,
                                     const std::function<void()>& back) {
    SCOPED_TRACE(how);
    away();
    ASSERT_TRUE(WaitFor([&] { return PauseLines(ReadFile(log_path)).size() > before; }, 5s)) << "no pause";
    // The log counts whole seconds, so the stay must be longer than one second for a battle still
    // running to show a different number.
    std::this_thread::sleep_for(3s);  // a while away: nothing may happen meanwhile
    back();
    ASSERT_TRUE(WaitFor([&] { return PauseLines(ReadFile(log_path)).size() > before + 1; }, 5s))
        << "no resume";
    const std::vector<PauseLine> lines = PauseLines(ReadFile(log_path));
    const PauseLine& paused = lines[before];
    const PauseLine& resumed = lines[before + 1];
    EXPECT_EQ(paused.kind, "paused");
    EXPECT_EQ(resumed.kind, "resumed");
    EXPECT_EQ(resumed.seconds, paused.seconds) << "battle time passed while away";
    EXPECT_EQ(resumed.health, paused.health) << "the player was hurt while away";
    EXPECT_EQ(resumed.bullets, paused.bullets) << "the enemies fired while the player was away";
  };

  expect_pause_and_resume(
      "minimised", 0, [&] { Shell(env + "xdotool windowminimize " + window); },
      [&] { Shell(env + "xdotool windowactivate " + window); });
  // A failed ASSERT inside the lambda only leaves the lambda, so the test has to stop here itself;
  // otherwise the second trip would count from the wrong record.
  if (HasFatalFailure()) { return; }
  // Held outside the lambdas so that the second window stays open between going away and coming
  // back.
  std::unique_ptr<Child> other;
  expect_pause_and_resume(
      "focus lost", 2,
      [&] {
        other = std::make_unique<Child>(
            std::vector<std::string>{"xmessage", "-geometry", "+800+0", "another window"}, display,
            dir / "xmessage.log");
        std::string w;
        WaitFor(
            [&] {
              w = Shell(env + "xdotool search --pid " + std::to_string(other->pid()) + " | tail -n1");
              return !w.empty();
            },
            5s);
        while (!w.empty() && (w.back() == '\n' || w.back() == ' ')) { w.pop_back(); }
        if (!w.empty()) { Shell(env + "xdotool windowactivate " + w); }
      },
      [&] {
        // Child's destructor ends the process and waits for it, so the other window's owner is
        // gone before the game is activated.
        other.reset();
        Shell(env + "xdotool windowactivate " + window);
      });
  std::error_code ec;
  // The children are still running here and may hold files in the folder; the error code overload
  // keeps a failed removal from throwing.
  fs::remove_all(dir, ec);
}

}  // namespace
