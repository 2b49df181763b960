// The HTTP client against a real server on 127.0.0.1: answers and statuses, failures and
// refused requests, HEAD lengths, range resumes into files, multipart uploads, delivery on the
// main thread in a later frame, cancel, concurrency limit, shutdown and HTTPS verification.
#include "engine/net/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/net/http_test_server.h"
#include "tests/support/engine_fixture.h"

namespace eng {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::vector<uint8_t> FileBytes(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) { bytes[i] = static_cast<uint8_t>((i * 131 + i / 251) & 0xFF); }
  return bytes;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t n) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)};
}

// Waits in real time (bounded) for something a server or transfer thread does.
bool WaitFor(const std::function<bool()>& pred) {
  for (int i = 0; i < 2000; ++i) {
    if (pred()) { return true; }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

class HttpClientTest : public ::testing::Test {
 protected:
  static constexpr size_t kFileSize = 100000;

  void SetUp() override {
    auto& http = server_.http();
    http.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
      ++hits_;
      return httplib::Server::HandlerResponse::Unhandled;
    });
    http.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Test", "yes");
      res.set_content("hello world", "text/plain");
    });
    http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such file", "text/plain");
    });
    http.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("boom", "text/plain");
    });
    http.Get("/file.bin", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(reinterpret_cast<const char*>(file_.data()), file_.size(), "application/octet-stream");
    });
    // Ignores any range: always the whole file, chunked, with 200.
    http.Get("/norange.bin", [this](const httplib::Request&, httplib::Response& res) {
      res.status = 200;
      res.set_chunked_content_provider(
          "application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
            if (offset >= file_.size()) {
              sink.done();
              return true;
            }
            const size_t n = std::min<size_t>(8192, file_.size() - offset);
            return sink.write(reinterpret_cast<const char*>(file_.data()) + offset, n);
          });
    });
    http.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    // 1000 bytes every 20 ms for up to 10 s, chunked (no length); notes when the peer went.
    http.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [this](size_t offset, httplib::DataSink& sink) {
                                         if (offset >= 500 * 1000) {
                                           sink.done();
                                           return true;
                                         }
                                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                         const std::string chunk(1000, 's');
                                         if (!sink.write(chunk.data(), chunk.size())) {
                                           slow_aborted_ = true;
                                           return false;
                                         }
                                         return true;
                                       });
    });
    http.Get("/busy", [this](const httplib::Request&, httplib::Response& res) {
      const int now = ++in_flight_;
      int seen = max_in_flight_.load();
      while (now > seen && !max_in_flight_.compare_exchange_weak(seen, now)) {}
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      --in_flight_;
      res.set_content("done", "text/plain");
    });
    http.Post("/upload", [this](const httplib::Request& req, httplib::Response& res) {
      const std::lock_guard<std::mutex> lock(upload_mutex_);
      upload_fields_ = req.files;
      res.set_content("stored", "text/plain");
    });
    server_.Start();
  }

  // Runs frames, with short real-time pauses for the transfer thread, until pred holds.
  bool RunFramesUntil(const std::function<bool()>& pred) {
    for (int i = 0; i < 2000; ++i) {
      if (pred()) { return true; }
      fx_.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
  }

  // Sends through the engine's client and runs frames until the answer is delivered.
  HttpResponse SendAndWait(HttpRequest request) {
    std::optional<HttpResponse> got;
    HttpClient::Current().Send(std::move(request), [&](const HttpResponse& r) { got = r; });
    EXPECT_TRUE(RunFramesUntil([&] { return got.has_value(); })) << "no answer delivered";
    return got.value_or(HttpResponse{});
  }

  HttpRequest Get(std::string_view path) {
    HttpRequest request;
    request.url = server_.Url(path);
    return request;
  }

  const std::vector<uint8_t> file_ = FileBytes(kFileSize);
  std::atomic<int> hits_{0};
  std::atomic<bool> slow_aborted_{false};
  std::atomic<int> in_flight_{0};
  std::atomic<int> max_in_flight_{0};
  std::mutex upload_mutex_;
  httplib::MultipartFormDataMap upload_fields_;
  test::TempDir dir_;
  test::TestServer server_;
  test::EngineFixture fx_;  // after the server: the client shuts down before the server stops
};

TEST_F(HttpClientTest, CompletionRunsOnTheMainThreadDuringALaterFrame) {
  bool in_frame = false;
  fx_.engine().onPreFixedStep.Connect([&] { in_frame = true; });
  fx_.engine().onEndOfFrame.Connect([&] { in_frame = false; });
  HttpClient& client = HttpClient::Current();
  const uint64_t sent_frame = fx_.engine().time().frameCount;
  std::optional<HttpResponse> got;
  std::thread::id thread;
  bool called_in_frame = false;
  uint64_t called_frame = 0;
  const HttpTransferId id = client.Send(Get("/hello"), [&](const HttpResponse& r) {
    got = r;
    thread = std::this_thread::get_id();
    called_in_frame = in_frame;
    called_frame = fx_.engine().time().frameCount;
  });

  // Finished on the transfer thread, but nothing is delivered outside a frame.
  ASSERT_TRUE(WaitFor([&] { return client.Progress(id).value_or(HttpProgress{}).done; }));
  EXPECT_FALSE(got.has_value());
  ASSERT_TRUE(RunFramesUntil([&] { return got.has_value(); }));

  EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_TRUE(called_in_frame);
  EXPECT_GT(called_frame, sent_frame);
  EXPECT_EQ(got->error, "");
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->Text(), "hello world");
  EXPECT_EQ(got->Header("x-test"), "yes");
  EXPECT_EQ(got->content_length, 11);
  EXPECT_FALSE(client.Progress(id).has_value());
  EXPECT_EQ(client.PendingCount(), 0U);
}

TEST_F(HttpClientTest, ErrorStatusesAreAnswersNotFailures) {
  struct Case {
    const char* path;
    int status;
    const char* body;
  };
  for (const Case& c : {Case{"/hello", 200, "hello world"}, Case{"/missing", 404, "no such file"},
                        Case{"/fail", 500, "boom"}}) {
    SCOPED_TRACE(c.path);
    const HttpResponse r = HttpClient::SendBlocking(Get(c.path));
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.Text(), c.body);
  }
}

TEST_F(HttpClientTest, FailedTransfersNameTheUrlAndTheCause) {
  const std::string refused_url = "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/x";
  struct Case {
    const char* name;
    HttpRequest request;
    std::string shown_url;
    const char* cause;
  };
  HttpRequest refused;
  refused.url = refused_url;
  HttpRequest with_password;
  with_password.url = "http://player:secret@127.0.0.1:" + std::to_string(test::ClosedPort()) + "/x";
  HttpRequest slow = Get("/slow");
  slow.timeout_seconds = 0.3;
  // /slow moves 50 kB a second: under a floor of 100 kB a second for 1 s it fails.
  HttpRequest too_slow = Get("/slow");
  too_slow.low_speed_bytes_per_second = 100000;
  too_slow.stall_timeout_seconds = 1;
  HttpRequest big = Get("/file.bin");
  big.max_body_bytes = 1000;
  const std::vector<Case> cases = {
      {"connection refused", refused, refused_url, "connect"},
      {"password left out", with_password, "http://127.0.0.1:", "connect"},
      {"time limit", slow, server_.Url("/slow"), "Timeout"},
      {"low-speed floor", too_slow, server_.Url("/slow"), "too slow"},
      {"body over the limit", big, server_.Url("/file.bin"), "larger than the limit of 1000 bytes"},
      {"redirect to another scheme", Get("/to-file"), server_.Url("/to-file"), "rotocol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpResponse r = HttpClient::SendBlocking(c.request);
    EXPECT_FALSE(r.ok());
    EXPECT_THAT(r.error, HasSubstr("GET " + c.shown_url));
    EXPECT_THAT(r.error, HasSubstr(c.cause));
    EXPECT_THAT(r.error, Not(HasSubstr("secret")));
    EXPECT_FALSE(r.cancelled);
  }
}

TEST_F(HttpClientTest, RefusedRequestsNeverReachTheServer) {
  struct Case {
    const char* name;
    HttpRequest request;
    const char* cause;
  };
  auto with = [&](auto change) {
    HttpRequest r = Get("/hello");
    change(r);
    return r;
  };
  const std::vector<Case> cases = {
      {"file scheme", with([](HttpRequest& r) { r.url = "file:///etc/hostname"; }), "only http and https"},
      {"ftp scheme",
       with([&](HttpRequest& r) { r.url = "ftp://127.0.0.1:" + std::to_string(server_.port()) + "/x"; }),
       "only http and https"},
      {"no scheme", with([&](HttpRequest& r) { r.url = "127.0.0.1/hello"; }), "not a valid URL"},
      {"space in URL", with([&](HttpRequest& r) { r.url = server_.Url("/hel lo"); }), "not a valid URL"},
      {"empty URL", with([](HttpRequest& r) { r.url.clear(); }), "URL is empty"},
      {"header injection", with([](HttpRequest& r) {
         r.headers = {{"X-A", "1\r\nX-Injected: 2"}};
       }),
       "line break"},
      {"bad header name", with([](HttpRequest& r) {
         r.headers = {{"X A", "1"}};
       }),
       "not a valid header name"},
      {"bad method", with([](HttpRequest& r) { r.method = "GET /other"; }), "not a valid method"},
      {"negative range", with([](HttpRequest& r) { r.range_from = -5; }), "negative"},
      {"negative time limit", with([](HttpRequest& r) { r.timeout_seconds = -1; }), "negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpResponse r = HttpClient::SendBlocking(c.request);
    EXPECT_THAT(r.error, HasSubstr(c.cause));
    EXPECT_EQ(r.status, 0);
  }
  // The engine's client reports them through the callback too, never by throwing.
  const HttpResponse async = SendAndWait(cases.front().request);
  EXPECT_THAT(async.error, HasSubstr("GET file:///etc/hostname: scheme \"file\" refused"));
  EXPECT_EQ(hits_.load(), 0);
}

TEST_F(HttpClientTest, HeadGivesTheAnnouncedLengthWithoutABody) {
  struct Case {
    const char* path;
    int64_t length;
  };
  for (const Case& c : {Case{"/file.bin", static_cast<int64_t>(kFileSize)}, Case{"/norange.bin", -1}}) {
    SCOPED_TRACE(c.path);
    HttpRequest head = Get(c.path);
    head.method = "HEAD";
    const HttpResponse r = HttpClient::SendBlocking(head);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.content_length, c.length);
    EXPECT_TRUE(r.body.empty());
  }
}

TEST_F(HttpClientTest, RangeRequestContinuesAPartialFile) {
  struct Case {
    const char* name;
    std::vector<uint8_t> partial;
    int64_t from;
    int status;
  };
  std::vector<uint8_t> stale_tail = Prefix(file_, 40000);
  std::fill(stale_tail.begin() + 30000, stale_tail.end(), uint8_t{0xEE});
  const std::vector<Case> cases = {
      {"no file yet", {}, 0, 206},
      {"one byte", Prefix(file_, 1), 1, 206},
      {"part of it", Prefix(file_, 30000), 30000, 206},
      {"stale bytes past the offset are replaced", stale_tail, 30000, 206},
      {"one byte missing", Prefix(file_, kFileSize - 1), kFileSize - 1, 206},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir_.root() / "resume.bin";
    std::filesystem::remove(path);
    if (c.from > 0 || !c.partial.empty()) { WriteAll(path, c.partial); }
    HttpRequest request = Get("/file.bin");
    request.range_from = c.from;
    request.output_file = path;
    const HttpResponse r = HttpClient::SendBlocking(request);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.resumed);
    EXPECT_EQ(r.bytes_received, static_cast<int64_t>(kFileSize) - c.from);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(ReadAll(path), file_);
  }
}

TEST_F(HttpClientTest, ResumeAnswersThatDoNotFitLeaveTheFileAlone) {
  struct Case {
    const char* name;
    const char* path;
    std::vector<uint8_t> partial;
    int64_t from;
    int status;
    const char* error;  // empty: not a failure
  };
  const std::vector<Case> cases = {
      {"already complete", "/file.bin", file_, kFileSize, 416, ""},
      {"error status", "/missing", Prefix(file_, 5), 5, 404, ""},
      {"file shorter than the offset", "/file.bin", Prefix(file_, 10), 500, 206,
       "fewer than the range start 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir_.root() / "kept.bin";
    WriteAll(path, c.partial);
    HttpRequest request = Get(c.path);
    request.range_from = c.from;
    request.output_file = path;
    const HttpResponse r = HttpClient::SendBlocking(request);
    EXPECT_THAT(r.error, HasSubstr(c.error));
    EXPECT_EQ(r.error.empty(), std::string(c.error).empty());
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.resumed);
    EXPECT_EQ(ReadAll(path), c.partial);
  }
}

TEST_F(HttpClientTest, ServerThatIgnoresTheRangeRewritesTheFileFromTheStart) {
  const auto path = dir_.root() / "restart.bin";
  std::vector<uint8_t> partial(30000, uint8_t{0xAB});  // even wrong bytes are not kept
  WriteAll(path, partial);
  HttpRequest request = Get("/norange.bin");
  request.range_from = 30000;
  request.output_file = path;
  const HttpResponse r = SendAndWait(request);
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.resumed);
  EXPECT_EQ(ReadAll(path), file_);
}

TEST_F(HttpClientTest, MultipartPostCarriesTheTextFieldAndTheFilePart) {
  std::vector<uint8_t> log_bytes = {'l', 'o', 'g', 0x00, 0xFF, '\r', '\n', '-', '-', 'x'};
  HttpRequest request;
  request.method = "POST";
  request.url = server_.Url("/upload");
  request.parts = {HttpPart::Text("playerID", "p-42"), HttpPart::File("log.txt", "log.txt", log_bytes)};
  const HttpResponse r = SendAndWait(request);
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.Text(), "stored");

  const std::lock_guard<std::mutex> lock(upload_mutex_);
  ASSERT_EQ(upload_fields_.count("playerID"), 1U);
  EXPECT_EQ(upload_fields_.find("playerID")->second.content, "p-42");
  EXPECT_EQ(upload_fields_.find("playerID")->second.filename, "");
  ASSERT_EQ(upload_fields_.count("log.txt"), 1U);
  const auto& file = upload_fields_.find("log.txt")->second;
  EXPECT_EQ(file.filename, "log.txt");
  EXPECT_EQ(file.content_type, "application/octet-stream");
  EXPECT_EQ(std::vector<uint8_t>(file.content.begin(), file.content.end()), log_bytes);
}

TEST_F(HttpClientTest, CancelStopsASlowTransferAndStillAnswers) {
  HttpClient& client = HttpClient::Current();
  std::optional<HttpResponse> got;
  const HttpTransferId id = client.Send(Get("/slow"), [&](const HttpResponse& r) { got = r; });
  ASSERT_TRUE(RunFramesUntil([&] { return client.Progress(id).value_or(HttpProgress{}).received >= 2000; }));
  EXPECT_EQ(client.Progress(id)->expected, -1);  // chunked: no length announced

  EXPECT_TRUE(client.Cancel(id));
  ASSERT_TRUE(RunFramesUntil([&] { return got.has_value(); }));
  EXPECT_TRUE(got->cancelled);
  EXPECT_EQ(got->error, "GET " + server_.Url("/slow") + ": cancelled");
  EXPECT_FALSE(client.Cancel(id));
  EXPECT_TRUE(WaitFor([&] { return slow_aborted_.load(); })) << "the server went on sending";
}

TEST_F(HttpClientTest, TransfersBeyondTheLimitWaitAndAQueuedOneCancelsAtOnce) {
  HttpClient client({.max_concurrent = 2});
  client.ConnectTo(fx_.engine());
  std::vector<std::optional<HttpResponse>> got(5);
  std::vector<HttpTransferId> ids;
  for (size_t i = 0; i < got.size(); ++i) {
    ids.push_back(client.Send(Get("/busy"), [&got, i](const HttpResponse& r) { got[i] = r; }));
  }
  EXPECT_TRUE(client.Cancel(ids.back()));  // still waiting behind the running ones
  ASSERT_TRUE(RunFramesUntil([&] { return got.back().has_value(); }));
  EXPECT_TRUE(got.back()->cancelled);
  ASSERT_TRUE(RunFramesUntil([&] { return client.PendingCount() == 0; }));
  for (size_t i = 0; i + 1 < got.size(); ++i) {
    ASSERT_TRUE(got[i].has_value());
    EXPECT_EQ(got[i]->Text(), "done") << got[i]->error;
  }
  EXPECT_EQ(max_in_flight_.load(), 2);
  EXPECT_EQ(hits_.load(), 4);
  client.Disconnect();
}

TEST_F(HttpClientTest, EngineShutdownCancelsTransfersAndDropsTheirCallbacks) {
  HttpClient& client = HttpClient::Current();
  bool called = false;
  const HttpTransferId id = client.Send(Get("/slow"), [&](const HttpResponse&) { called = true; });
  ASSERT_TRUE(RunFramesUntil([&] { return client.Progress(id).value_or(HttpProgress{}).received > 0; }));
  fx_.ShutdownEngine();
  EXPECT_FALSE(called);
  EXPECT_TRUE(WaitFor([&] { return slow_aborted_.load(); }));
}

TEST_F(HttpClientTest, ThrowingCallbackIsLoggedAndTheOthersStillRun) {
  HttpClient& client = HttpClient::Current();
  bool second = false;
  client.Send(Get("/hello"), [](const HttpResponse&) { throw std::runtime_error("handler broke"); });
  client.Send(Get("/hello"), [&](const HttpResponse&) { second = true; });
  // The two transfers may finish in either order: wait for both answers.
  ASSERT_TRUE(RunFramesUntil([&] { return second && fx_.LogContains("handler broke"); }));
}

TEST_F(HttpClientTest, BlockingTransferReportsProgressAndStopsOnItsCancelFlag) {
  std::atomic<bool> cancel{false};
  std::vector<int64_t> seen;
  HttpBlockingOptions options;
  options.cancel = &cancel;
  options.on_progress = [&](const HttpProgress& p) {
    seen.push_back(p.received);
    if (p.received >= 3000) { cancel = true; }
  };
  const HttpResponse r = HttpClient::SendBlocking(Get("/slow"), options);
  EXPECT_TRUE(r.cancelled);
  EXPECT_THAT(r.error, HasSubstr("cancelled"));
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GE(seen.back(), 3000);
}

TEST(HttpsTest, ServerCertificateIsVerified) {
  test::TempDir dir;
  struct Case {
    const char* name;
    const char* san;
    bool trust;
    HttpVersion version;
    const char* cause;  // empty: the request succeeds
  };
  const std::vector<Case> cases = {
      {"trusted", "DNS:localhost,IP:127.0.0.1", true, HttpVersion::Default, ""},
      {"trusted, HTTP/1.0", "DNS:localhost,IP:127.0.0.1", true, HttpVersion::Http1_0, ""},
      {"unknown authority", "DNS:localhost,IP:127.0.0.1", false, HttpVersion::Default, "certificate"},
      {"other host's name", "DNS:other.example", true, HttpVersion::Default, "certificate subject name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TestCert cert = test::MakeSelfSignedCert(c.san);
    test::TestServer server(cert);
    server.http().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("sealed", "text/plain");
    });
    server.Start();
    HttpRequest request;
    request.url = server.Url("/secure");
    request.version = c.version;
    if (c.trust) {
      request.ca_file = dir.root() / "ca.pem";
      std::ofstream(request.ca_file) << cert.pem;
    }
    const HttpResponse r = HttpClient::SendBlocking(request);
    if (std::string(c.cause).empty()) {
      EXPECT_TRUE(r.ok()) << r.error;
      EXPECT_EQ(r.Text(), "sealed");
    } else {
      EXPECT_THAT(r.error, HasSubstr("GET " + server.Url("/secure") + ": "));
      EXPECT_THAT(r.error, HasSubstr(c.cause));
      EXPECT_EQ(r.status, 0);
    }
  }
}

}  // namespace
}  // namespace eng
