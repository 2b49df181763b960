// The headless auto-play run: waits for the lobby, presses its start button, lets the bot play
// a number of battles through the real result panels and reports each battle and the run.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

namespace eng {
class Engine;
}

namespace parapet {

struct AutoPlayOptions {
  int battles = 1;
  // Frames one battle may last before the run fails (10 minutes of game time at 60 per second).
  int64_t battleFrames = 36000;
  // Every this many battles the result panel's back button returns to the lobby.
  int lobbyEvery = 5;
  // Appends the process's resident set size (VmRSS of /proc/self/status) to each battle's line.
  bool reportMemory = false;
};

// Runs on a booted client; runFrame runs one whole frame (output included). Returns 0 when
// every battle ended, 1 otherwise (the reason goes to err).
int RunAutoPlay(eng::Engine& engine, const std::function<void()>& runFrame, const AutoPlayOptions& options,
                std::ostream& out, std::ostream& err);

}  // namespace parapet
