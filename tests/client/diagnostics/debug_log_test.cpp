// The log sink: start-up clean-up of the log folder, engine lines into the on-screen list and
// the file, the 1000-line list, the switches of the sink's own messages, module buffers, lines
// from eight threads at once, and the uploads against a local HTTP server.
#include "client/diagnostics/debug_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/config_store.h"
#include "engine/platform/paths.h"
#include "tests/engine/net/http_test_server.h"
#include "tests/support/engine_fixture.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using eng::log::LogKind;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> FileNames(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) { names.insert(e.path().filename().string()); }
  return names;
}

class CountingContent : public IDebugLogContent {
 public:
  void OnLogLinesChanged(int count) override {
    ++calls;
    last = count;
  }
  int calls = 0;
  int last = -1;
};

// Each test gets its own persistent folder and a fresh sink (Shutdown forgets everything).
class DebugLogTest : public ::testing::Test, public eng::test::EngineFixture {
 protected:
  DebugLogTest() : previous_(eng::Paths::PersistentDataPath()) {
    eng::Paths::SetPersistentDataPath(dir_.path());
    eng::ConfigStore::Process().Clear();
  }
  ~DebugLogTest() override {
    DebugLog::Shutdown();
    ShutdownEngine();
    eng::ConfigStore::Process().Clear();
    eng::Paths::SetPersistentDataPath(previous_);
  }
  fs::path LogDir() const { return dir_.path() / "Log"; }
  std::vector<std::string> UiTexts() const {
    std::vector<std::string> out;
    for (int i = 0; i < DebugLog::UiLineCount(); ++i) { out.push_back(DebugLog::UiLineAt(i).text); }
    return out;
  }

  eng::test::TempDir dir_;
  fs::path previous_;
};

TEST_F(DebugLogTest, InitKeepsTheNewestFiveByTheStampInTheirNames) {
  fs::create_directories(LogDir());
  // Made out of order, so neither creation order nor a name-blind listing gives the answer;
  // the buffer file's other prefix must not change its place either.
  for (int day : {5, 1, 8, 3, 7, 2, 6, 4}) {
    const std::string prefix = day == 6 ? "Battle.txt" : "RoRorLogFile.txt";
    std::ofstream(LogDir() / (prefix + "2020-01-0" + std::to_string(day) + " 10-00-00Z")) << day;
  }
  DebugLog::Init();
  const std::set<std::string> names = FileNames(LogDir());
  EXPECT_EQ(names.size(), 6u);  // the five newest and the file Init opened
  for (int day : {4, 5, 6, 7, 8}) {
    const std::string prefix = day == 6 ? "Battle.txt" : "RoRorLogFile.txt";
    EXPECT_TRUE(names.count(prefix + "2020-01-0" + std::to_string(day) + " 10-00-00Z")) << day;
  }
  const std::string opened = DebugLog::CurrentFilePath().filename().string();
  EXPECT_TRUE(names.count(opened));
  EXPECT_EQ(opened.rfind("RoRorLogFile.txt", 0), 0u);
  EXPECT_FALSE(DebugLog::TimeStampOf(opened).empty()) << opened;
  EXPECT_EQ(opened.find(':'), std::string::npos);
}

TEST_F(DebugLogTest, EngineLinesReachTheListAndTheFileAsTheyCame) {
  DebugLog::Init();
  DebugLog::SwitchTarget(OutputTarget::eFile, true);
  eng::log::Warning("x");
  eng::log::Exception("boom", "  at f\n  at g");
  eng::log::ErrorWithStack("err", "  at h");  // an error's stack stays out of the line
  Step(1);                                    // the "DebugLog" object drains the queue once a frame
  const std::vector<std::string> want = {"x", "boom\n  at f\n  at g", "err"};
  EXPECT_EQ(UiTexts(), want);
  EXPECT_EQ(DebugLog::UiLineAt(0).level, OutputLevel::eLogWaning);
  EXPECT_EQ(DebugLog::UiLineAt(1).level, OutputLevel::eLogError);
  DebugLog::FlushFile();
  EXPECT_EQ(ReadText(DebugLog::CurrentFilePath()), "x\nboom\n  at f\n  at g\nerr\n");
  // With the file target off again nothing more is written.
  DebugLog::SwitchTarget(OutputTarget::eFile, false);
  eng::log::Info("later");
  DebugLog::FlushFile();
  EXPECT_EQ(ReadText(DebugLog::CurrentFilePath()).find("later"), std::string::npos);
}

TEST_F(DebugLogTest, TheLineAfterAThousandStartsTheListAgain) {
  CountingContent content;
  DebugLog::Init(&content);
  for (int i = 1; i <= DebugLog::UI_MAX_LOG_NUM; ++i) {
    DebugLog::HandleLog("line " + std::to_string(i), "", LogKind::Log);
  }
  DebugLog::Pump();
  EXPECT_EQ(DebugLog::UiLineCount(), 1000);
  EXPECT_EQ(content.last, 1000);
  DebugLog::HandleLog("line 1001", "", LogKind::Log);
  DebugLog::Pump();
  EXPECT_EQ(UiTexts(), std::vector<std::string>{"line 1001"});
  EXPECT_EQ(content.last, 1);
  const int calls = content.calls;
  DebugLog::Pump();  // nothing new: the list is not told again
  EXPECT_EQ(content.calls, calls);
}

TEST_F(DebugLogTest, PastTheQueueBoundTheListShowsHowManyLinesWentMissing) {
  DebugLog::Init();
  const int sent = static_cast<int>(DebugLog::kUiQueueLines) + 52;
  for (int i = 0; i < sent; ++i) { DebugLog::HandleLog("l", "", LogKind::Log); }
  DebugLog::Pump();
  const DebugLog::UiLine& last = DebugLog::UiLineAt(DebugLog::UiLineCount() - 1);
  EXPECT_NE(last.text.find("52 log lines were dropped"), std::string::npos) << last.text;
  EXPECT_EQ(last.level, OutputLevel::eLogWaning);
}

// The file Init opens is made a pipe that nobody reads at first, so the writer stalls once the
// pipe is full and the file queue overflows; then everything is read back.
TEST_F(DebugLogTest, PastTheFileQueueBoundTheFileSaysHowManyLinesWentMissing) {
  fs::create_directories(LogDir());
  std::vector<std::pair<fs::path, int>> pipes;  // this second's name and the next one's
  for (int ahead = 0; ahead < 2; ++ahead) {
    const std::time_t t = std::time(nullptr) + ahead;
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%SZ", &local);
    const fs::path path = LogDir() / (std::string(DebugLog::LOG_FILE_NAME) + stamp);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    pipes.emplace_back(path, ::open(path.c_str(), O_RDONLY | O_NONBLOCK));
  }
  DebugLog::Init();
  DebugLog::SwitchTarget(OutputTarget::eFile, true);
  int reader = -1;
  for (const auto& [path, fd] : pipes) {
    if (path == DebugLog::CurrentFilePath()) { reader = fd; }
  }
  ASSERT_GE(reader, 0) << DebugLog::CurrentFilePath();
  const int sent = 3000;  // 3 MB: far past the pipe's buffer and the queue's byte bound
  const std::string body(1000, 'x');
  for (int i = 0; i < sent; ++i) { DebugLog::HandleLog(body + std::to_string(i), "", LogKind::Log); }
  DebugLog::HandleLog("after the gap", "", LogKind::Log);

  ::fcntl(reader, F_SETFL, 0);  // blocking reads from here on
  std::string text;
  char buffer[65536];
  while (text.find("after the gap\n") == std::string::npos) {
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ASSERT_GT(n, 0) << "the writer stopped before the last line";
    text.append(buffer, static_cast<size_t>(n));
  }
  for (const auto& [path, fd] : pipes) {
    ::close(fd);
    fs::remove(path);
  }
  std::istringstream in(text);
  std::string line;
  int written = 0;
  int dropped = 0;
  int notes = 0;
  int next = 0;
  while (std::getline(in, line)) {
    int n = 0;
    if (std::sscanf(line.c_str(), "[DebugLog] %d log lines were dropped here", &n) == 1) {
      dropped += n;
      next += n;  // the note stands where the missing lines were
      ++notes;
    } else if (line != "after the gap") {
      EXPECT_EQ(line, body + std::to_string(next)) << "line " << written;
      ++next;
      ++written;
    }
  }
  EXPECT_GE(notes, 1);
  EXPECT_GT(dropped, 0);
  EXPECT_EQ(written + dropped, sent);
}

TEST_F(DebugLogTest, OwnMessagesPassOnlyWithModuleLevelAndMasterSwitchOn) {
  DebugLog::Init();
  struct Case {
    bool open, module, level;
    bool shown;
  };
  const Case cases[] = {
      {false, false, true, false}, {true, false, true, false}, {false, true, true, false},
      {true, true, false, false},  {true, true, true, true},
  };
  for (const Case& c : cases) {
    DebugLog::isOpenLog = c.open;
    DebugLog::SwitchModule("other", c.module);
    DebugLog::SwitchLevel(OutputLevel::eLog, c.level);
    ClearLog();
    DebugLog::Log("other", "m");
    EXPECT_EQ(LogCount("common : m"), c.shown ? 1 : 0) << c.open << c.module << c.level;
  }
  ClearLog();
  DebugLog::LogWarning("other", "w");
  DebugLog::LogError("other", "e");
  DebugLog::Log("unknown", "u");  // a module never switched on is off
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "warning : w");
  EXPECT_EQ(lines[0].kind, LogKind::Warning);
  EXPECT_EQ(lines[1].text, "error : e");
  EXPECT_EQ(lines[1].kind, LogKind::Error);
  // The console target off: nothing reaches the engine's console.
  DebugLog::SwitchTarget(OutputTarget::eConsole, false);
  ClearLog();
  DebugLog::Log("other", "quiet");
  EXPECT_EQ(LogCount("quiet"), 0);
}

TEST_F(DebugLogTest, ModuleBuffersKeepLinesAndGoToAFileOnlyUnderAPlainName) {
  DebugLog::Init();
  DebugLog::isOpenLog = true;
  DebugLog::SwitchModule("net", true);
  DebugLog::SwitchBuffer("net", true);
  DebugLog::Log("net", "before the target");  // buffer target still off
  EXPECT_FALSE(DebugLog::GetBuffer("net").has_value());
  DebugLog::SwitchTarget(OutputTarget::eBuffer, true);
  DebugLog::Log("net", "one");
  DebugLog::LogError("net", "two");
  ASSERT_TRUE(DebugLog::GetBuffer("net").has_value());
  EXPECT_EQ(*DebugLog::GetBuffer("net"), (std::vector<std::string>{"common : one", "error : two"}));

  DebugLog::OutputBufferToFile("net", "NetBuffer.txt");
  bool found = false;
  for (const auto& e : fs::directory_iterator(LogDir())) {
    if (e.path().filename().string().rfind("NetBuffer.txt", 0) == 0) {
      found = true;
      EXPECT_EQ(ReadText(e.path()), "common : one\nerror : two\n");
    }
  }
  EXPECT_TRUE(found);

  const std::set<std::string> before = FileNames(LogDir());
  for (const char* bad : {"../escape.txt", "sub/x.txt", "..", "a\nb"}) {
    ClearLog();
    DebugLog::OutputBufferToFile("net", bad);
    EXPECT_EQ(LogCount("is not a plain file name"), 1) << bad;
  }
  EXPECT_EQ(FileNames(LogDir()), before);
  EXPECT_FALSE(fs::exists(dir_.path() / "escape.txt2026"));
  for (const auto& e : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(e.path().filename().string().find("escape"), std::string::npos);
  }
  DebugLog::ClearBuffer("net");
  EXPECT_TRUE(DebugLog::GetBuffer("net")->empty());
}

TEST_F(DebugLogTest, EightThreadsAtOnceLoseNoLineInTheFile) {
  DebugLog::Init();
  DebugLog::SwitchTarget(OutputTarget::eFile, true);
  constexpr int kThreads = 8;
  constexpr int kLines = 800;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &running] {
      for (int i = 0; i < kLines; ++i) { eng::log::Info("t" + std::to_string(t) + " n" + std::to_string(i)); }
      --running;
    });
  }
  // The main thread drains the on-screen side meanwhile, as a frame would.
  while (running.load() > 0) { DebugLog::Pump(); }
  for (auto& th : threads) { th.join(); }
  DebugLog::Pump();
  DebugLog::FlushFile();
  std::istringstream in(ReadText(DebugLog::CurrentFilePath()));
  std::vector<int> next(kThreads, 0);
  std::string line;
  int total = 0;
  while (std::getline(in, line)) {
    int t = -1, n = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "t%d n%d", &t, &n), 2) << line;
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(n, next[t]) << "thread " << t;  // each thread's lines whole and in order
    next[t] = n + 1;
    ++total;
  }
  EXPECT_EQ(total, kThreads * kLines);
}

// [SECTION] uploads

class DebugLogUploadTest : public DebugLogTest {
 protected:
  void SetUp() override {
    server_.http().Post("/upload", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      forms_.push_back(req.files);
      res.status = status_;
      res.set_content(status_ == 200 ? "ok" : "storage full", "text/plain");
    });
    server_.Start();
    eng::ConfigStore::Process().Set(DebugLog::kServerUrlKey, server_.Url("/upload"));
    fs::create_directories(LogDir());
    std::ofstream(LogDir() / "RoRorLogFile.txt2020-01-01 10-00-00Z", std::ios::binary) << "old\nlines\n";
    DebugLog::Init();
    DebugLog::isOpenLog = true;
    DebugLog::SwitchModule("Log", true);
  }
  // Transfers take real time: frames run until the lines came or ten seconds passed.
  bool WaitFor(const char* text, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LogCount(text) < count) {
      if (std::chrono::steady_clock::now() > deadline) { return false; }
      Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  std::mutex mutex_;
  std::vector<httplib::MultipartFormDataMap> forms_;
  std::atomic<int> status_{200};
  eng::test::TestServer server_;  // last: stopped before what its handler writes to goes
};

TEST_F(DebugLogUploadTest, EveryLogFileGoesUpWithThePlayerIdAndIsReported) {
  eng::log::Info("logged this run");
  DebugLog::SwitchTarget(OutputTarget::eFile, true);
  eng::log::Info("in the open file");
  DebugLog::UploadFiles("1234");
  ASSERT_TRUE(WaitFor("common : 日志上传成功FileName:", 2));
  std::lock_guard lock(mutex_);
  ASSERT_EQ(forms_.size(), 2u);
  std::set<std::string> uploaded;
  for (const auto& form : forms_) {
    ASSERT_EQ(form.size(), 2u);
    ASSERT_TRUE(form.count("playerID"));
    EXPECT_EQ(form.find("playerID")->second.content, "1234");
    for (const auto& [field, part] : form) {
      if (field == "playerID") { continue; }
      EXPECT_EQ(part.filename, field);  // the part is named after the file
      uploaded.insert(field);
      // The open file grew since (the success lines): what went up is what it held then.
      EXPECT_EQ(ReadText(LogDir() / field).rfind(part.content, 0), 0u) << field;
      EXPECT_FALSE(part.content.empty()) << field;
    }
  }
  EXPECT_EQ(uploaded, FileNames(LogDir()));
  EXPECT_EQ(LogCount("common : 日志上传成功FileName:RoRorLogFile.txt2020-01-01 10-00-00Z"), 1);
  EXPECT_NE(ReadText(DebugLog::CurrentFilePath()).find("in the open file"), std::string::npos);
}

TEST_F(DebugLogUploadTest, FailuresAreSinkErrorsAndWarningsOfTheLogFront) {
  status_ = 500;
  DebugLog::UploadFiles("7");
  ASSERT_TRUE(WaitFor("error : 日志上传错误FileName:", 2));
  EXPECT_EQ(
      LogCount(
          "error : 日志上传错误FileName:RoRorLogFile.txt2020-01-01 10-00-00Z , Error:HTTP 500: storage full"),
      1);
  EXPECT_EQ(LogCount("log upload of RoRorLogFile.txt2020-01-01 10-00-00Z failed: HTTP 500"), 1);

  // Nothing listening: the transfer's own error text. The warning shows with the sink's
  // switches off too.
  DebugLog::isOpenLog = false;
  eng::ConfigStore::Process().Set(DebugLog::kServerUrlKey,
                                  "http://127.0.0.1:" + std::to_string(eng::test::ClosedPort()) + "/upload");
  ClearLog();
  DebugLog::UploadFiles("7");
  ASSERT_TRUE(WaitFor("failed: POST http://127.0.0.1:", 2));
  EXPECT_EQ(LogCount("日志上传错误"), 0);

  ClearLog();
  DebugLog::isOpenLog = true;
  DebugLog::UploadFiles("");
  EXPECT_EQ(LogCount("error : 上传日志玩家id不能为空"), 1);
  EXPECT_EQ(LogCount("log upload refused: the player id is empty"), 1);
}

}  // namespace
}  // namespace game
