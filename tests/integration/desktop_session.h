// Helpers of the tests that run the game in a real window on a virtual display: child
// processes with their own DISPLAY and output file, shell commands, files read whole, waits.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace desktop_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A child process started with DISPLAY set and its output sent to a file; ended on destruction.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& display, const fs::path& out) {
    std::vector<char*> args;
    for (const std::string& a : argv) { args.push_back(const_cast<char*>(a.c_str())); }
    args.push_back(nullptr);
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("DISPLAY=", 0) != 0) { env_text.emplace_back(*e); }
    }
    env_text.push_back("DISPLAY=" + display);
    std::vector<char*> env;
    for (std::string& e : env_text) { env.push_back(e.data()); }
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) { pid_ = -1; }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ <= 0) { return; }
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 50 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(100ms);
    }
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) { return out; }
  std::array<char, 512> buffer{};
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) { out.append(buffer.data(), n); }
  pclose(pipe);
  return out;
}

inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) { return true; }
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

// A free display number in 150..349 (no lock file), as ":N". The search starts at a place set
// by the process id: window tests run in parallel, and two that both started at 150 would pick
// the same number before either server had written its lock file.
inline std::string FreeDisplay() {
  const int start = static_cast<int>(::getpid() % 200);
  for (int i = 0; i < 200; ++i) {
    const int n = 150 + (start + i) % 200;
    if (!fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) { return ":" + std::to_string(n); }
  }
  return ":" + std::to_string(150 + start);
}

// The last window of a process (xdotool), empty when it has none.
inline std::string WindowOf(const std::string& display, pid_t pid) {
  std::string window = Shell("DISPLAY=" + display + " xdotool search --pid " + std::to_string(pid) +
                             " 2>/dev/null | tail -n1");
  while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) { window.pop_back(); }
  return window;
}

}  // namespace desktop_test
