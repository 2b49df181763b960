// The log sink: once started it receives every line that reaches the engine's console (from any
// thread), keeps the last lines for an on-screen list, writes them to a time-stamped log file in
// the log folder, keeps per-module buffers of its own messages and uploads the log files to a
// collection server. docs/log.md describes the threads, bounds and files.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/diagnostics/i_debug_log_content.h"
#include "engine/log/log.h"

namespace game {

enum class OutputTarget { eNone = 0, eConsole = 1, eUI = 2, eFile = 3, eBuffer = 4 };
enum class OutputLevel { eNone = 0, eLog = 1, eLogWaning = 2, eLogError = 3 };

class DebugLog {
 public:
  static constexpr int UI_MAX_LOG_NUM = 1000;   // on-screen lines; the next one starts afresh
  static constexpr int LOCAL_FILE_MAX_NUM = 5;  // log files kept at start-up
  static constexpr std::string_view LOG_FILE_NAME = "RoRorLogFile.txt";
  // Bounds of the hand-over from logging threads: a longer line is cut; past a queue's line or
  // byte bound lines are dropped and a line with their count takes their place.
  static constexpr size_t kMaxLineBytes = 4096;
  static constexpr size_t kUiQueueLines = 2048;
  static constexpr size_t kUiQueueBytes = size_t{512} << 10;
  static constexpr size_t kFileQueueLines = 8192;
  static constexpr size_t kFileQueueBytes = size_t{1} << 20;
  // Settings keys (docs/settings.md).
  static constexpr std::string_view kServerUrlKey = "log.server_url";
  static constexpr std::string_view kFileKey = "log.file";

  // Master switch of Log, LogWarning and LogError; false after Init.
  static inline std::atomic<bool> isOpenLog{false};

  // The collection endpoint the uploads go to: the "log.server_url" setting, empty by default.
  static std::string SERVER_URL();

  // [SECTION] lifecycle (main thread)
  // Keeps the newest LOCAL_FILE_MAX_NUM files of the log folder (by the time stamp in their
  // names), registers the engine-log handler, opens the time-stamped log file for appending and
  // sets the switches: console and UI on, buffer and file off, every level on, isOpenLog off.
  // content is the on-screen list (may be null). A second Init only sets content and switches.
  static void Init(IDebugLogContent* content = nullptr);
  // Attaches the on-screen list (null detaches it); an attached list is told the current lines.
  static void SetContent(IDebugLogContent* content);
  // Writes what is queued, stops the writer thread, closes the file, removes the handler and
  // forgets every switch, map and line: the state before the first Init. Also run at exit.
  static void Shutdown();
  static bool IsInitialised();

  // [SECTION] switches
  static void SwitchTarget(OutputTarget target, bool isOpen);
  static void SwitchLevel(OutputLevel level, bool isOpen);
  static void SwitchModule(const std::string& module, bool isOpen);
  static void SwitchBuffer(const std::string& module, bool isOpen);
  static bool IsTargetOn(OutputTarget target);
  static bool IsLevelOn(OutputLevel level);
  static bool IsModuleOn(const std::string& module);

  // [SECTION] the sink's own messages: pass only with the module, the level and isOpenLog on;
  // prefixed "common : ", "warning : " or "error : ".
  static void Log(const std::string& module, std::string_view message);
  static void LogWarning(const std::string& module, std::string_view message);
  static void LogError(const std::string& module, std::string_view message);

  // [SECTION] module buffers
  static std::optional<std::vector<std::string>> GetBuffer(const std::string& module);
  static void ClearBuffer(const std::string& module);
  // Appends the module's buffered lines, one per line, to GetFilePath(fileName). fileName must
  // be a plain file name (no folder part); another is refused with an error.
  static void OutputBufferToFile(const std::string& module, const std::string& fileName);

  // [SECTION] files
  // <persistent folder>/Log/, created when missing.
  static std::filesystem::path GetRootPath();
  // The log folder + name + the local time as "yyyy-MM-dd HH-mm-ssZ".
  static std::filesystem::path GetFilePath(std::string_view name);
  // The log file Init opened; empty before Init.
  static std::filesystem::path CurrentFilePath();
  // Blocks until the writer thread has written every line queued so far.
  static void FlushFile();
  // POSTs every file of the log folder to SERVER_URL (form fields "playerID" and one file
  // part named after the file), each as a task on the "DebugLog" scene object. Needs an engine.
  static void UploadFiles(const std::string& playerID);

  // [SECTION] on-screen lines (main thread)
  struct UiLine {
    std::string text;
    OutputLevel level = OutputLevel::eLog;
    uint64_t serial = 0;  // unique per line shown, so a list can skip refilling an unchanged item
  };
  static int UiLineCount();
  // index 0 .. UiLineCount() - 1; the reference lives until the next Pump.
  static const UiLine& UiLineAt(int index);
  // Main thread, once a frame (the "DebugLog" object's component calls it): moves the queued
  // lines into the on-screen list and tells the attached list.
  static void Pump();

  // The engine-log handler: safe on any thread at once. Public for tests and benchmarks.
  static void HandleLog(const std::string& text, const std::string& stack, eng::log::LogKind kind);

  // The on-screen level of an engine log kind.
  static OutputLevel LevelOf(eng::log::LogKind kind);
  // Whether the time stamp GetFilePath adds ends name; the stamp text, or empty.
  static std::string_view TimeStampOf(std::string_view file_name);
  // A name without folder parts or odd characters ("/", "\\", "..", NUL, control characters).
  static bool IsPlainName(std::string_view name);
};

}  // namespace game
