// `parapet update` (see update_command.h): an engine on the real clock runs the checker's tasks
// frame by frame, as the game would, and prints what they found.
#include "app/update_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <unistd.h>

#include "client/core/singleton.h"
#include "client/update/version_checker.h"
#include "client/update/version_download_functions.h"
#include "client/update/version_setting.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/task/routine_runner.h"

namespace parapet {

namespace {

// Set by the signal handler and polled by RunToEnd between frames.
std::atomic<bool> g_stop{false};

// Only stores a flag, because little else is allowed inside a signal handler; the cancelling and
// printing happen later on the main thread.
void OnStopSignal(int /*sig*/) { g_stop = true; }

// Runs frames until the routine ended; false when interrupted.
bool RunToEnd(eng::Engine& engine, eng::Routine routine) {
  // The routine needs a component to run on, so a temporary object carries the runner and is
  // destroyed once the routine has ended.
  eng::GameObject* go = eng::GameObject::Create("[UpdateCommand]");
  auto* runner = go->AddComponent<eng::RoutineRunner>();
  const eng::RoutineHandle handle = runner->StartCoroutine(std::move(routine));
  while (runner->IsRunning(handle)) {
    // Tested before each frame, so a signal takes effect once the current frame is done. The
    // object is left in place here, as the caller goes on to quit the engine.
    if (g_stop) { return false; }
    engine.RunFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  eng::GameObject::Destroy(go);
  return true;
}

// Counts 1024 x 1024 bytes to the megabyte: 1572864 becomes "1.50 MB".
std::string Megabytes(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// The status line is always printed; the app link or the file list follows only for the status it
// belongs to.
void PrintCheck(const game::VOUpgrade& s, std::ostream& out) {
  out << "status: " << game::ToString(s.status) << "\n";
  if (!s.notice.empty()) { out << "notice: " << s.notice << "\n"; }
  if (s.status == game::EClientStatus::NeedNewClient) {
    out << "a new app is needed (lowest accepted " << s.lowestAppVersion.ToString() << "): " << s.clientUrl;
    if (!s.clientMD5.empty()) { out << " (md5 " << s.clientMD5 << ")"; }
    out << "\n";
  }
  if (s.status == game::EClientStatus::NeedResources) {
    out << s.diffResEle.size() << " files, " << Megabytes(s.downloadSize) << ":\n";
    for (const game::ResElement& e : s.diffResEle) {
      out << "  " << e.file() << "  " << e.Attr("size") << " bytes\n";
    }
  }
}

void DrawBar(const game::VOUpgrade& s, std::ostream& err) {
  constexpr int kWidth = 30;
  // An unknown or zero total counts as no progress, which avoids dividing by zero.
  const double fraction = s.currentFileTotalSize > 0 ? static_cast<double>(s.currentFileDownloadedSize) /
                                                           static_cast<double>(s.currentFileTotalSize)
                                                     : 0.0;
  // The clamp keeps both string lengths below from going negative. With 50 of 200 bytes the
  // fraction is 0.25, and 7.5 is cut to 7 marks and 23 dashes.
  const int filled = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kWidth);
  // The carriage return redraws over the previous bar, and the closing escape clears the rest of
  // the line, so a shorter file name leaves no remains of a longer one.
  err << "\r[" << std::string(static_cast<size_t>(filled), '#')
      << std::string(static_cast<size_t>(kWidth - filled), '-') << "] " << static_cast<int>(fraction * 100.0)
      << "% " << (s.downloadFileNum + 1) << "/" << s.diffResEle.size() << " " << s.currentFileName << "\x1b[K"
      << std::flush;
}

}  // namespace

int RunUpdateCommand(const UpdateCommandOptions& options, std::ostream& out, std::ostream& err) {
  if (game::VersionSetting::update_root().empty()) {
    err << "parapet update: no update root: set " << game::VersionSetting::kUpdateRootKey
        << " (settings.ini or --set) or pass --update-root URL\n";
    return 1;
  }
  // Clears an interrupt left by an earlier call in the same process, which would otherwise end
  // this run before its first frame.
  g_stop = false;
  auto previous_int = std::signal(SIGINT, OnStopSignal);
  auto previous_term = std::signal(SIGTERM, OnStopSignal);
  int code = 0;
  {
    // The inner block destroys the engine before the old signal handlers return, so Ctrl+C during
    // the teardown still only sets the flag.
    eng::EngineOptions engine_options;
    engine_options.manual_clock = false;
    eng::Engine engine(engine_options);
    // Shared with the checker's routines: the check fills it in, and the download then works from
    // the same object and updates it.
    auto status = std::make_shared<game::VOUpgrade>();
    game::VersionChecker* checker = game::VersionChecker::Inst();
    bool finished = RunToEnd(engine, checker->CheckUpgrade(status));
    if (finished) {
      PrintCheck(*status, out);
      if (options.apply && status->status == game::EClientStatus::NeedResources) {
        // The bar is drawn only when the process's stderr is a terminal, which keeps control
        // characters out of redirected output.
        const bool bar = ::isatty(STDERR_FILENO) == 1;
        finished = RunToEnd(engine, checker->UpdateResource(status, [bar, &err](game::VOUpgrade& s) {
          if (bar) { DrawBar(s, err); }
        }));
        if (bar) { err << "\n"; }
        if (finished) {
          out << "downloaded " << status->downloadFileNum << " of " << status->diffResEle.size()
              << " files\n";
          out << "status: " << game::ToString(status->status) << "\n";
        }
      }
    }
    if (!finished) {
      // Quitting never waits for the server: transfers are cancelled and their threads left.
      game::VersionDownloadFunctions::CancelAll();
      err << "parapet update: interrupted\n";
      // 130 is the usual shell status for a program ended by Ctrl+C; it is returned for SIGTERM
      // too.
      code = 130;
    } else if (status->status == game::EClientStatus::Error ||
               (options.apply && status->status == game::EClientStatus::NeedResources)) {
      // Files still needed after an apply run mean the update did not complete. Without apply the
      // same status is just the answer to the check and returns 0.
      code = 1;
    }
    engine.Quit();
    // Done inside the block because the engine must still exist while the singletons are
    // destroyed.
    game::SingletonRegistry::DestroyAll();
  }
  // Puts back the handlers that were active before the call, so the caller's own signal handling
  // resumes.
  std::signal(SIGINT, previous_int);
  std::signal(SIGTERM, previous_term);
  return code;
}

}  // namespace parapet
