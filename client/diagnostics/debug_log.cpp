// The log sink. Threads: the engine-log handler runs on whatever thread logs and only copies
// the line into two bounded queues (on-screen and file) under one lock; the main thread drains
// the on-screen queue once a frame (Pump); a writer thread drains the file queue, writing and
// flushing line by line. The sink's own maps sit behind a second, short lock so the scripted
// side may switch modules while other threads log.
#include "client/diagnostics/debug_log.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "client/diagnostics/log_line_queue.h"
#include "client/diagnostics/log_w.h"
#include "engine/core/engine.h"
#include "engine/core/engine_driver.h"
#include "engine/net/http_client.h"
#include "engine/platform/config_store.h"
#include "engine/platform/paths.h"
#include "engine/task/routine.h"
#include "engine/task/routine_runner.h"

namespace game {

namespace {

namespace fs = std::filesystem;

constexpr size_t kTargetCount = 5;
constexpr size_t kLevelCount = 4;
constexpr size_t kUiSlotReserve = 160;  // most lines fit, so a slot rarely grows after warm-up

// The scene object "DebugLog": drains the on-screen queue every frame and runs the uploads.
class DebugLogHost : public eng::RoutineRunner {
 public:
  void Update() override {
    DebugLog::Pump();
    RoutineRunner::Update();
  }
  void OnDestroy() override {
    if (eng::Engine* engine = eng::Engine::Current()) { eng::ForgetEngineDriver(*engine, this); }
    RoutineRunner::OnDestroy();
  }
};

DebugLogHost* Host() {
  eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr) { return nullptr; }
  return &eng::EngineDriver<DebugLogHost>(*engine, "DebugLog");
}

struct State {
  // [SECTION] the one lock of the hand-over: both queues and the writer's state
  std::mutex mutex;
  std::condition_variable wake;  // writer: lines queued or stop
  std::condition_variable idle;  // FlushFile: the writer caught up
  LogLineQueue ui_queue{DebugLog::kUiQueueLines, DebugLog::kUiQueueBytes};
  LogLineQueue file_queue{DebugLog::kFileQueueLines, DebugLog::kFileQueueBytes};
  bool writer_stop = false;
  bool writer_busy = false;
  bool writer_running = false;  // lines go to the file queue only while the writer runs
  std::thread writer;
  std::FILE* file = nullptr;  // written by the writer thread only, once it runs

  // Read by the handler on any thread.
  std::array<std::atomic<bool>, kTargetCount> outputTargetDic{};
  std::array<std::atomic<bool>, kLevelCount> outputLevelDic{};

  // [SECTION] the sink's maps, behind their own lock
  std::mutex maps_mutex;
  std::map<std::string, bool, std::less<>> outputMouleDic;
  std::map<std::string, bool, std::less<>> outputBufferDic;
  std::map<std::string, std::vector<std::string>, std::less<>> logBufferMap;

  // [SECTION] main thread
  std::vector<DebugLog::UiLine> uiLogList;  // slots reused; ui_count of them are in use
  int ui_count = 0;
  uint64_t next_serial = 0;
  IDebugLogContent* wrapContent = nullptr;
  std::string pump_line;  // Pump's copy of one queued line, capacity kept
  uint64_t handler_token = 0;
  bool initialised = false;
  bool exit_hook = false;
  fs::path file_path;
};

// Never destroyed: threads may log while static objects go away at exit.
State& S() {
  static State* state = new State();
  return *state;
}

std::string DroppedNote(uint64_t count) {
  return fmt::format("[DebugLog] {0} log lines were dropped here: the log queue was full", count);
}

void WriterMain() {
  State& s = S();
  std::string line;
  line.reserve(DebugLog::kMaxLineBytes);
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.wake.wait(lock,
                [&] { return s.writer_stop || !s.file_queue.empty() || s.file_queue.droppedTail() > 0; });
    if (s.file_queue.empty() && s.file_queue.droppedTail() == 0) {
      break;  // stop, nothing left
    }
    eng::log::LogKind kind = eng::log::LogKind::Log;
    uint64_t dropped_before = 0;
    const bool has_line = s.file_queue.Pop(line, kind, dropped_before);
    if (!has_line) { dropped_before = s.file_queue.TakeDroppedTail(); }
    s.writer_busy = true;
    std::FILE* file = s.file;
    lock.unlock();
    if (file != nullptr) {
      if (dropped_before > 0) {
        const std::string note = DroppedNote(dropped_before);
        std::fwrite(note.data(), 1, note.size(), file);
        std::fputc('\n', file);
      }
      if (has_line) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
      }
      std::fflush(file);
    }
    lock.lock();
    s.writer_busy = false;
    if (s.file_queue.empty() && s.file_queue.droppedTail() == 0) { s.idle.notify_all(); }
  }
  s.writer_busy = false;
  s.idle.notify_all();
}

void AppendUiLine(State& s, std::string_view text, OutputLevel level) {
  if (s.ui_count >= DebugLog::UI_MAX_LOG_NUM) {
    s.ui_count = 0;  // a full list starts again
  }
  if (static_cast<int>(s.uiLogList.size()) <= s.ui_count) {
    s.uiLogList.emplace_back();
    s.uiLogList.back().text.reserve(kUiSlotReserve);
  }
  DebugLog::UiLine& slot = s.uiLogList[static_cast<size_t>(s.ui_count)];
  slot.text.assign(text);
  slot.level = level;
  slot.serial = ++s.next_serial;
  ++s.ui_count;
}

size_t TargetIndex(OutputTarget t) { return std::min(static_cast<size_t>(t), kTargetCount - 1); }
size_t LevelIndex(OutputLevel l) { return std::min(static_cast<size_t>(l), kLevelCount - 1); }

// The local time of now, as the file names carry it: "2026-12-17 17-42-21Z".
std::string FileTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%d %H-%M-%SZ", &local);
  return text.data();
}

// Deletes all but the newest LOCAL_FILE_MAX_NUM files. The order is the time stamp in the
// names (a folder listing has no order of its own); names without one count as oldest.
void PruneLogFiles(const fs::path& dir) {
  std::error_code ec;
  std::vector<std::pair<std::string, fs::path>> files;  // (stamp, path)
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) { continue; }
    const std::string name = it->path().filename().string();
    files.emplace_back(std::string(DebugLog::TimeStampOf(name)), it->path());
  }
  if (ec) {
    eng::log::Warning("DebugLog: cannot list the log folder " + dir.string() + ": " + ec.message());
    return;
  }
  if (files.size() <= static_cast<size_t>(DebugLog::LOCAL_FILE_MAX_NUM)) { return; }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.filename() < b.second.filename();
  });
  const size_t remove = files.size() - DebugLog::LOCAL_FILE_MAX_NUM;
  for (size_t i = 0; i < remove; ++i) {
    std::error_code rm_ec;
    if (!fs::remove(files[i].second, rm_ec) && rm_ec) {
      eng::log::Warning("DebugLog: cannot delete the old log file " + files[i].second.string() + ": " +
                        rm_ec.message());
    }
  }
}

void Output(OutputLevel level, const std::string& module, std::string_view message) {
  if (!DebugLog::isOpenLog.load()) { return; }
  if (!DebugLog::IsLevelOn(level) || !DebugLog::IsModuleOn(module)) { return; }
  const std::string_view prefix = level == OutputLevel::eLog         ? "common : "
                                  : level == OutputLevel::eLogWaning ? "warning : "
                                                                     : "error : ";
  std::string line;
  line.reserve(prefix.size() + message.size());
  line.append(prefix).append(message);
  if (DebugLog::IsTargetOn(OutputTarget::eConsole)) {
    if (level == OutputLevel::eLog) {
      eng::log::Info(line);
    } else if (level == OutputLevel::eLogWaning) {
      eng::log::Warning(line);
    } else {
      eng::log::Error(line);
    }
  }
  if (DebugLog::IsTargetOn(OutputTarget::eBuffer)) {
    State& s = S();
    std::lock_guard lock(s.maps_mutex);
    const auto on = s.outputBufferDic.find(module);
    if (on != s.outputBufferDic.end() && on->second) { s.logBufferMap[module].push_back(std::move(line)); }
  }
}

// One upload: a POST of the form, waited for as a task step by step; the answer is logged.
struct UploadWait : eng::IWait {
  bool done = false;
  eng::HttpResponse response;
  bool keepWaiting() override { return !done; }
};

eng::Routine UploadTask(std::string url, std::string player_id, std::string file_name,
                        std::vector<uint8_t> bytes) {
  auto wait = std::make_shared<UploadWait>();
  eng::HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.parts.push_back(eng::HttpPart::Text("playerID", std::move(player_id)));
  request.parts.push_back(eng::HttpPart::File(file_name, file_name, std::move(bytes)));
  request.timeout_seconds = 120;
  eng::HttpClient::Current().Send(std::move(request), [wait](const eng::HttpResponse& response) {
    wait->response = response;
    wait->done = true;
  });
  co_yield std::static_pointer_cast<eng::IWait>(wait);
  const eng::HttpResponse& r = wait->response;
  std::string error = r.error;
  // A refusal from the server is a failed upload too, though the transfer itself went well.
  if (error.empty() && (r.status < 200 || r.status >= 300)) {
    std::string body = r.Text().substr(0, 200);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) { body.pop_back(); }
    error = "HTTP " + std::to_string(r.status) + (body.empty() ? "" : ": " + body);
  }
  if (error.empty()) {
    DebugLog::Log("Log", LogW::Format("日志上传成功FileName:{0}", file_name));
  } else {
    DebugLog::LogError("Log", LogW::Format("日志上传错误FileName:{0} , Error:{1}", file_name, error));
    LogW::Warning("log upload of {0} failed: {1}", file_name, error);
  }
}

}  // namespace

std::string DebugLog::SERVER_URL() { return eng::ConfigStore::Process().GetString(kServerUrlKey); }

// [SECTION] lifecycle

void DebugLog::Init(IDebugLogContent* content) {
  State& s = S();
  if (!s.initialised) {
    const fs::path dir = GetRootPath();
    PruneLogFiles(dir);
    s.handler_token = eng::log::AddHandler(&DebugLog::HandleLog);
    s.file_path = GetFilePath(LOG_FILE_NAME);
    std::FILE* file = std::fopen(s.file_path.c_str(), "ab");
    if (file == nullptr) {
      eng::log::Error("DebugLog: cannot open the log file " + s.file_path.string() + ": " +
                      std::error_code(errno, std::generic_category()).message());
    }
    {
      std::lock_guard lock(s.mutex);
      s.file = file;
      s.writer_stop = false;
      s.writer_running = true;
    }
    s.writer = std::thread(WriterMain);
    s.initialised = true;
    if (!s.exit_hook) {
      s.exit_hook = true;
      std::atexit([] { DebugLog::Shutdown(); });
    }
  }
  s.wrapContent = content;
  isOpenLog = false;
  SwitchTarget(OutputTarget::eConsole, true);
  SwitchTarget(OutputTarget::eUI, true);
  SwitchTarget(OutputTarget::eBuffer, false);
  SwitchTarget(OutputTarget::eFile, false);
  SwitchLevel(OutputLevel::eLog, true);
  SwitchLevel(OutputLevel::eLogWaning, true);
  SwitchLevel(OutputLevel::eLogError, true);
  Host();  // the per-frame drain starts with the sink when an engine runs
  if (content != nullptr) { content->OnLogLinesChanged(s.ui_count); }
}

void DebugLog::SetContent(IDebugLogContent* content) {
  State& s = S();
  s.wrapContent = content;
  if (content == nullptr) { return; }
  Host();
  content->OnLogLinesChanged(s.ui_count);
}

void DebugLog::Shutdown() {
  State& s = S();
  if (!s.initialised) { return; }
  eng::log::RemoveHandler(s.handler_token);
  s.handler_token = 0;
  {
    std::lock_guard lock(s.mutex);
    s.writer_stop = true;
  }
  s.wake.notify_all();
  if (s.writer.joinable()) { s.writer.join(); }
  std::lock_guard lock(s.mutex);
  s.writer_running = false;
  if (s.file != nullptr) { std::fclose(s.file); }
  s.file = nullptr;
  s.ui_queue.Clear();
  s.file_queue.Clear();
  s.writer_stop = false;
  for (auto& t : s.outputTargetDic) { t = false; }
  for (auto& l : s.outputLevelDic) { l = false; }
  {
    std::lock_guard maps(s.maps_mutex);
    s.outputMouleDic.clear();
    s.outputBufferDic.clear();
    s.logBufferMap.clear();
  }
  s.uiLogList.clear();
  s.ui_count = 0;
  s.wrapContent = nullptr;
  s.file_path.clear();
  s.initialised = false;
  isOpenLog = false;
}

bool DebugLog::IsInitialised() { return S().initialised; }

// [SECTION] switches

void DebugLog::SwitchTarget(OutputTarget target, bool isOpen) {
  S().outputTargetDic[TargetIndex(target)] = isOpen;
}
void DebugLog::SwitchLevel(OutputLevel level, bool isOpen) { S().outputLevelDic[LevelIndex(level)] = isOpen; }

void DebugLog::SwitchModule(const std::string& module, bool isOpen) {
  State& s = S();
  std::lock_guard lock(s.maps_mutex);
  s.outputMouleDic[module] = isOpen;
}

void DebugLog::SwitchBuffer(const std::string& module, bool isOpen) {
  State& s = S();
  std::lock_guard lock(s.maps_mutex);
  s.outputBufferDic[module] = isOpen;
}

bool DebugLog::IsTargetOn(OutputTarget target) {
  return target != OutputTarget::eNone && S().outputTargetDic[TargetIndex(target)].load();
}
bool DebugLog::IsLevelOn(OutputLevel level) {
  return level != OutputLevel::eNone && S().outputLevelDic[LevelIndex(level)].load();
}

bool DebugLog::IsModuleOn(const std::string& module) {
  State& s = S();
  std::lock_guard lock(s.maps_mutex);
  const auto it = s.outputMouleDic.find(module);
  return it != s.outputMouleDic.end() && it->second;
}

// [SECTION] the sink's own messages

void DebugLog::Log(const std::string& module, std::string_view message) {
  Output(OutputLevel::eLog, module, message);
}
void DebugLog::LogWarning(const std::string& module, std::string_view message) {
  Output(OutputLevel::eLogWaning, module, message);
}
void DebugLog::LogError(const std::string& module, std::string_view message) {
  Output(OutputLevel::eLogError, module, message);
}

// [SECTION] buffers

std::optional<std::vector<std::string>> DebugLog::GetBuffer(const std::string& module) {
  State& s = S();
  std::lock_guard lock(s.maps_mutex);
  const auto it = s.logBufferMap.find(module);
  if (it == s.logBufferMap.end()) { return std::nullopt; }
  return it->second;
}

void DebugLog::ClearBuffer(const std::string& module) {
  State& s = S();
  std::lock_guard lock(s.maps_mutex);
  const auto it = s.logBufferMap.find(module);
  if (it != s.logBufferMap.end()) { it->second.clear(); }
}

void DebugLog::OutputBufferToFile(const std::string& module, const std::string& fileName) {
  // The name may come from the scripted side: it must not lead out of the log folder.
  if (!IsPlainName(fileName)) {
    LogW::Error(
        "DebugLog.OutputBufferToFile: \"{0}\" is not a plain file name (no folders, \"..\" or "
        "control characters); module {1} not written",
        fileName, module);
    return;
  }
  const std::optional<std::vector<std::string>> lines = GetBuffer(module);
  if (!lines) { return; }
  const fs::path path = GetFilePath(fileName);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  for (const std::string& line : *lines) { out << line << '\n'; }
  out.close();
  if (!out) { LogW::Error("DebugLog.OutputBufferToFile: cannot write {0}", path.string()); }
}

// [SECTION] files

fs::path DebugLog::GetRootPath() {
  fs::path dir = eng::Paths::PersistentDataPath() / "Log";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    eng::log::Warning("DebugLog: cannot create the log folder " + dir.string() + ": " + ec.message());
  }
  return dir / "";
}

fs::path DebugLog::GetFilePath(std::string_view name) {
  return GetRootPath() / (std::string(name) + FileTimeStamp());
}

fs::path DebugLog::CurrentFilePath() { return S().file_path; }

void DebugLog::FlushFile() {
  State& s = S();
  std::unique_lock lock(s.mutex);
  if (!s.writer_running) { return; }
  s.idle.wait(lock,
              [&] { return s.file_queue.empty() && s.file_queue.droppedTail() == 0 && !s.writer_busy; });
}

void DebugLog::UploadFiles(const std::string& playerID) {
  if (playerID.empty()) {
    LogError("Log", "上传日志玩家id不能为空");
    LogW::Warning("log upload refused: the player id is empty");
    return;
  }
  DebugLogHost* host = Host();
  if (host == nullptr) {
    LogW::Warning("log upload refused: no engine runs the upload tasks");
    return;
  }
  const std::string url = SERVER_URL();
  const fs::path dir = GetRootPath();
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_regular_file(type_ec)) { files.push_back(it->path()); }
  }
  if (ec) { LogW::Warning("log upload: cannot list {0}: {1}", dir.string(), ec.message()); }
  std::sort(files.begin(), files.end());
  if (IsInitialised()) {
    FlushFile();  // the open file goes up with every line logged so far
  }
  for (const fs::path& path : files) {
    const std::string name = path.filename().string();
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !in.is_open()) {
      const std::string error = "cannot read " + path.string();
      LogError("Log", LogW::Format("日志上传错误FileName:{0} , Error:{1}", name, error));
      LogW::Warning("log upload of {0} failed: {1}", name, error);
      continue;
    }
    host->StartCoroutine(UploadTask(url, playerID, name, std::move(bytes)));
  }
}

// [SECTION] on-screen lines

int DebugLog::UiLineCount() { return S().ui_count; }

const DebugLog::UiLine& DebugLog::UiLineAt(int index) {
  static const UiLine kNone;
  State& s = S();
  if (index < 0 || index >= s.ui_count) { return kNone; }
  return s.uiLogList[static_cast<size_t>(index)];
}

void DebugLog::Pump() {
  State& s = S();
  bool changed = false;
  {
    std::lock_guard lock(s.mutex);
    eng::log::LogKind kind = eng::log::LogKind::Log;
    uint64_t dropped_before = 0;
    while (s.ui_queue.Pop(s.pump_line, kind, dropped_before)) {
      // The note goes where the gap is: before the line that followed it.
      if (dropped_before > 0) { AppendUiLine(s, DroppedNote(dropped_before), OutputLevel::eLogWaning); }
      AppendUiLine(s, s.pump_line, LevelOf(kind));
      changed = true;
    }
    if (const uint64_t tail = s.ui_queue.TakeDroppedTail(); tail > 0) {
      AppendUiLine(s, DroppedNote(tail), OutputLevel::eLogWaning);
      changed = true;
    }
  }
  if (changed && s.wrapContent != nullptr) { s.wrapContent->OnLogLinesChanged(s.ui_count); }
}

void DebugLog::HandleLog(const std::string& text, const std::string& stack, eng::log::LogKind kind) {
  State& s = S();
  const bool ui = s.outputTargetDic[TargetIndex(OutputTarget::eUI)].load(std::memory_order_relaxed);
  const bool file = s.outputTargetDic[TargetIndex(OutputTarget::eFile)].load(std::memory_order_relaxed);
  if (!ui && !file) { return; }
  // Assertions and exceptions carry their stack on the following lines; other kinds the text.
  const bool with_stack = kind == eng::log::LogKind::Assert || kind == eng::log::LogKind::Exception;
  const std::string_view sep = with_stack ? "\n" : "";
  const std::string_view tail = with_stack ? std::string_view(stack) : std::string_view();
  {
    std::lock_guard lock(s.mutex);
    if (ui) { s.ui_queue.Push({text, sep, tail}, kind, kMaxLineBytes); }
    if (file && s.writer_running) { s.file_queue.Push({text, sep, tail}, kind, kMaxLineBytes); }
  }
  if (file) { s.wake.notify_one(); }
}

// [SECTION] helpers

OutputLevel DebugLog::LevelOf(eng::log::LogKind kind) {
  switch (kind) {
    case eng::log::LogKind::Log:
      return OutputLevel::eLog;
    case eng::log::LogKind::Warning:
      return OutputLevel::eLogWaning;
    default:
      return OutputLevel::eLogError;
  }
}

std::string_view DebugLog::TimeStampOf(std::string_view file_name) {
  // "yyyy-MM-dd HH-mm-ssZ": 20 characters at the end of the name
  constexpr std::string_view kPattern = "dddd-dd-dd dd-dd-ddZ";
  if (file_name.size() < kPattern.size()) { return {}; }
  const std::string_view stamp = file_name.substr(file_name.size() - kPattern.size());
  for (size_t i = 0; i < kPattern.size(); ++i) {
    const char c = stamp[i];
    if (kPattern[i] == 'd' ? (c < '0' || c > '9') : c != kPattern[i]) { return {}; }
  }
  return stamp;
}

bool DebugLog::IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) { return false; }
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) { return false; }
  }
  return true;
}

}  // namespace game
