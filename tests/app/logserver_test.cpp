// The development log server on 127.0.0.1: uploads stored under the player id (a second upload
// of a grown file replaces it), names that are not plain refused with 400 and nothing written,
// and the log sink's own upload received end to end.
#include "app/logserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/diagnostics/debug_log.h"
#include "engine/net/http_client.h"
#include "engine/platform/config_store.h"
#include "engine/platform/paths.h"
#include "tests/engine/net/http_test_server.h"
#include "tests/support/engine_fixture.h"

namespace parapet {
namespace {

namespace fs = std::filesystem;

// Opened in binary mode so the bytes compare exactly, with no newline translation. A file that is
// missing gives an empty string rather than an error, so a comparison with real content then
// fails.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every path under root, relative, sorted.
std::vector<std::string> Tree(const fs::path& root) {
  // Directories are listed as well as files, so an id's folder shows up beside its contents. The
  // root itself must exist: the iterator throws on a missing folder.
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    out.push_back(fs::relative(e.path(), root).string());
  }
  // Directory iteration has no specified order, so without the sort a comparison with a fixed list
  // could fail at random.
  std::sort(out.begin(), out.end());
  return out;
}

// Runs a real server over a temporary folder for each test. Requests go through HTTP to the port
// the server reports after Start, and the tests then look at the files on disk and at the report
// lines collected by the callback.
class LogServerTest : public ::testing::Test {
 protected:
  LogServerTest() {
    LogServerOptions options;
    options.dir = temp_.path() / "uploads";
    options.report = [this](const std::string& line) {
      // The test body reads reports_ under this same mutex, so the callback has to hold it while
      // appending.
      std::lock_guard lock(mutex_);
      reports_.push_back(line);
    };
    server_ = std::make_unique<LogServer>(options);
    server_->Start();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server_->port()) + "/upload"; }
  eng::HttpResponse Post(std::vector<eng::HttpPart> parts) {
    eng::HttpRequest request;
    request.method = "POST";
    request.url = Url();
    request.parts = std::move(parts);
    return eng::HttpClient::SendBlocking(request);
  }
  static std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }
  fs::path Uploads() const { return temp_.path() / "uploads"; }

  // The order of these members matters. They are destroyed in reverse, so the server goes before
  // the vector and mutex its report callback uses, and before the folder it writes into.
  eng::test::TempDir temp_;
  std::mutex mutex_;
  std::vector<std::string> reports_;
  std::unique_ptr<LogServer> server_;  // last: stopped first
};

// The second post carries only the log file, grown from "a\n" to "a\nb\n". Appending would have
// left "a\na\nb\n", so the exact match proves replacement. Net.txt is not sent again and must
// survive, which the final tree shows.
TEST_F(LogServerTest, FilesAreStoredUnderThePlayerIdAndReplacedWhenSentAgain) {
  const std::string name = "RoRorLogFile.txt2026-12-17 17-42-21Z";
  eng::HttpResponse r =
      Post({eng::HttpPart::Text("playerID", "1234"), eng::HttpPart::File(name, name, Bytes("a\n")),
            eng::HttpPart::File("Net.txt", "Net.txt", Bytes("n\n"))});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(ReadText(Uploads() / "1234" / name), "a\n");
  EXPECT_EQ(ReadText(Uploads() / "1234" / "Net.txt"), "n\n");
  r = Post({eng::HttpPart::Text("playerID", "1234"), eng::HttpPart::File(name, name, Bytes("a\nb\n"))});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(ReadText(Uploads() / "1234" / name), "a\nb\n");
  EXPECT_EQ(Tree(Uploads()), (std::vector<std::string>{"1234", "1234/Net.txt", "1234/" + name}));
}

// Each case puts one bad name in either the id or the file name and keeps the other plain, so the
// reason in the reply can be tied to that name.
TEST_F(LogServerTest, NamesThatAreNotPlainGetA400AndNothingIsWritten) {
  struct Case {
    std::string id, file, why;
  };
  // The first case pins the whole message, field and quoted value included; others check only the
  // reason. "../escape" also has a slash, yet ".." is the reason expected. The strings with
  // explicit lengths hold control bytes: without the length 8, "nul\0byte" would stop at the NUL
  // and become plain "nul".
  const std::vector<Case> cases = {
      {"../escape", "f.txt", "playerID \"../escape\" contains \"..\""},
      {"a/b", "f.txt", "contains a slash"},
      {"..", "f.txt", "contains \"..\""},
      {"", "f.txt", "is empty"},
      {std::string("a\x01", 2), "f.txt", "contains a control character"},
      {"7", "../../evil.txt", "file name \"../../evil.txt\" contains \"..\""},
      {"7", "sub\\evil.txt", "contains a slash"},
      {"7", std::string("nul\0byte", 8), "contains a control character"},
      {"7", "tab\there", "contains a control character"},
  };
  for (const Case& c : cases) {
    // Written by hand: our own client refuses to send some of these names at all.
    eng::HttpRequest request;
    request.method = "POST";
    request.url = Url();
    request.headers = {{"Content-Type", "multipart/form-data; boundary=XyZ"}};
    // The id and file name are spliced in raw, with no escaping, so the server sees precisely the
    // bytes of the case. The parts must open with "--" plus the boundary named in the header, and
    // the last line closes with a further "--".
    request.body = "--XyZ\r\nContent-Disposition: form-data; name=\"playerID\"\r\n\r\n" + c.id +
                   "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"log\"; filename=\"" + c.file +
                   "\"\r\nContent-Type: application/octet-stream\r\n\r\nx\r\n--XyZ--\r\n";
    const eng::HttpResponse r = eng::HttpClient::SendBlocking(request);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, 400) << c.why;
    EXPECT_NE(r.Text().find(c.why), std::string::npos) << r.Text();
  }
  // The upload folder exists but holds nothing. The second check looks one level up, where
  // "../escape" would have landed as a sibling of "uploads".
  EXPECT_TRUE(Tree(Uploads()).empty());
  EXPECT_EQ(Tree(temp_.path()), std::vector<std::string>{"uploads"});

  EXPECT_EQ(Post({eng::HttpPart::Text("playerID", "7")}).status, 400);       // no file
  EXPECT_EQ(Post({eng::HttpPart::File("f", "f", Bytes("x"))}).status, 400);  // no id
  eng::HttpRequest plain;
  plain.method = "POST";
  plain.url = Url();
  plain.body = "playerID=7";
  EXPECT_EQ(eng::HttpClient::SendBlocking(plain).status, 400);
  std::lock_guard lock(mutex_);
  // Nine bad names plus the three malformed requests above make at least 12 report lines: every
  // refusal is reported as well as answered.
  EXPECT_GE(reports_.size(), cases.size() + 3);
}

// The sink's upload against this server, as a player's Upload button sends it.
class LogServerSinkTest : public LogServerTest, public eng::test::EngineFixture {
 protected:
  // The LogServerTest base is built first, so temp_ and Url() are already usable here. The old
  // data path is saved before it is replaced.
  LogServerSinkTest() : previous_(eng::Paths::PersistentDataPath()) {
    eng::Paths::SetPersistentDataPath(temp_.path() / "data");
    eng::ConfigStore::Process().Set(game::DebugLog::kServerUrlKey, Url());
  }
  // The log sink is shut down before the engine, and the process-wide settings and data path are
  // put back last, so later tests in the same process don't inherit this server's URL or a deleted
  // folder.
  ~LogServerSinkTest() override {
    game::DebugLog::Shutdown();
    ShutdownEngine();
    eng::ConfigStore::Process().Clear();
    eng::Paths::SetPersistentDataPath(previous_);
  }
  fs::path previous_;
};

TEST_F(LogServerSinkTest, TheSinksUploadArrivesWhole) {
  game::DebugLog::Init();
  // File output has to be on before the line is logged, or the uploaded file would not contain it.
  game::DebugLog::SwitchTarget(game::OutputTarget::eFile, true);
  eng::log::Info("a line for support");
  game::DebugLog::UploadFiles("42");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const fs::path stored = Uploads() / "42" / game::DebugLog::CurrentFilePath().filename();
  // The upload completes some time after UploadFiles returns, so the loop keeps stepping the
  // engine while it waits. The ten-second deadline turns an upload that never arrives into a
  // failed assertion instead of a hang.
  while (!fs::exists(stored) && std::chrono::steady_clock::now() < deadline) {
    Step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(fs::exists(stored));
  EXPECT_NE(ReadText(stored).find("a line for support\n"), std::string::npos);
}

}  // namespace
}  // namespace parapet
