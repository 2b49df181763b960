// The command-line side of the Lua layer: running one script file against a booted headless
// client (a script may return a function, which then runs as a task until it ends, or a number,
// the exit status), and the syntax check of every script under a folder.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/task/routine_runner.h"

namespace game {

class LuaScriptRun {
 public:
  // Reads the file and runs it in the client's Lua state with the global arg table (arg[0] the
  // file, arg[1..] the arguments). False (and the error logged) when it cannot be read or fails.
  bool Start(const std::filesystem::path& file, const std::vector<std::string>& args);
  // No task was started, or it has ended.
  bool Done() const;
  // 1 when a Lua error was logged since Start, else the script's number (0 when none).
  int ExitStatus() const;

 private:
  eng::RoutineHandle task_;
  int errors_before_ = 0;
  int status_ = 0;
  bool failed_ = false;
};

// Compiles every .lua file under dir (recursively, in path order) and writes one
// "file:line: message" line per broken script, then a summary line. 0 when all compile.
int CheckLuaScripts(const std::filesystem::path& dir, std::ostream& out);

}  // namespace game
