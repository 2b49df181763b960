// The collector queue against a real HTTP server on 127.0.0.1: the flush triggers (20 events,
// pause, the 30 s interval, quit), the answers (413 halves, 429 and 5xx back off with jitter,
// other 4xx drop), the queue file surviving a killed process, the bound of 1,000 with counted
// drops, and a corrupted queue file set aside.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/services/http_event_queue.h"
#include "tests/engine/net/http_test_server.h"
#include "tests/support/engine_fixture.h"

namespace game {
namespace {

// Drives HttpEventQueue through its public calls and compares what it reports with what an
// in-process HTTP collector received. Requests are handled on another thread, so the Collector
// guards its records with a mutex and the tests poll rather than expect an answer at once. Time
// exists for the queue only as the seconds passed to Tick, which also delivers answers, so
// intervals and backoffs run without real waiting. Queues built in one test from the same options
// share one queue file, which is how a restart is played out.
EventRecord Event(int n) {
  return EventRecord{
      "2026-12-25T12:00:00.000Z", "analytics", "LogEvent", "ev_" + std::to_string(n), {{"uid", "u"}}};
}

// A collector: records every batch it accepts; status(batch size, call number) decides the answer.
class Collector {
 public:
  // With no status function every request gets 200. The route is registered before the server
  // starts, so no request can arrive without a handler.
  explicit Collector(std::function<int(std::size_t, int)> status = {}) : status_(std::move(status)) {
    server_.http().Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
      const auto body = nlohmann::json::parse(req.body, nullptr, false);
      std::vector<std::string> names;
      // Parsing runs with exceptions off, so a malformed body gives a value that is not an object.
      // The call then still counts, with a batch size of 0.
      if (body.is_object() && body.contains("events")) {
        for (const auto& e : body["events"]) { names.push_back(e.value("event", "")); }
      }
      // The lock also covers the call to status_, so call numbers are handed out one at a time,
      // starting at 0.
      std::lock_guard<std::mutex> lock(mutex_);
      const int call = calls_++;
      const int code = status_ ? status_(names.size(), call) : 200;
      res.status = code;
      // Refused batches raise Calls() but leave no trace in Accepted(), so a resent batch shows up
      // once.
      if (code >= 200 && code < 300) { accepted_.push_back(names); }
      res.set_content("{}", "application/json");
    });
    server_.Start();
  }
  std::string Url() const { return server_.Url("/collect"); }
  // Returns a copy made under the lock, so a test can walk it while the handler goes on appending.
  std::vector<std::vector<std::string>> Accepted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_;
  }
  std::vector<std::string> AcceptedNames() const {
    std::vector<std::string> all;
    // Accepted() takes the lock itself; locking here as well would deadlock, because std::mutex is
    // not recursive.
    for (const auto& b : Accepted()) { all.insert(all.end(), b.begin(), b.end()); }
    return all;
  }
  int Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  eng::test::TestServer server_;
  std::function<int(std::size_t, int)> status_;
  mutable std::mutex mutex_;
  std::vector<std::vector<std::string>> accepted_;
  int calls_ = 0;
};

class HttpEventQueueTest : public ::testing::Test {
 protected:
  HttpEventQueueOptions Options(const std::string& url) const {
    HttpEventQueueOptions o;
    o.url = url;
    // The same path for every call within a test: a second queue made from these options loads
    // what the first one left there.
    o.queue_file = dir_.path() / HttpEventQueue::kFileName;
    // A fixed seed keeps the jitter repeatable from run to run.
    o.jitter_seed = 7;
    return o;
  }
  // Ticks (delivering answers) until pred holds or 10 s of real time passed.
  static bool PumpUntil(HttpEventQueue& q, const std::function<bool()>& pred, double tick = 0.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      // Tick comes before the check because answers arrive through it. The default of 0.0 delivers
      // them without moving the flush interval or a backoff forward.
      q.Tick(tick);
      if (pred()) { return true; }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
  }
  // Both ends are included: Names(21, 21) is the single name ev_21.
  static std::vector<std::string> Names(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) { out.push_back("ev_" + std::to_string(i)); }
    return out;
  }

  eng::test::EngineFixture log_;
  eng::test::TempDir dir_;
};

TEST_F(HttpEventQueueTest, BatchesGoAtTwentyEventsOnPauseOnTheIntervalAndAtQuit) {
  Collector collector;
  HttpEventQueue q(Options(collector.Url()));
  for (int i = 1; i <= 19; ++i) { q.Record(Event(i)); }
  q.Tick(0.0);
  // Leaves a wrongly sent request time to reach the collector before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  q.Tick(0.0);
  EXPECT_EQ(collector.Calls(), 0);
  q.Record(Event(20));
  ASSERT_TRUE(PumpUntil(q, [&] { return q.QueuedCount() == 0 && !q.InFlight(); }));
  EXPECT_EQ(collector.Accepted(), (std::vector<std::vector<std::string>>{Names(1, 20)}));

  q.Record(Event(21));
  q.OnApplicationPause(true);
  ASSERT_TRUE(PumpUntil(q, [&] { return q.QueuedCount() == 0 && !q.InFlight(); }));
  EXPECT_EQ(collector.Accepted().back(), Names(21, 21));

  q.Record(Event(22));
  // Earlier ticks all passed 0.0, so the interval stands at 29 s here; the 1.5 s below brings it
  // to 30.5 and past the limit.
  q.Tick(29.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  q.Tick(0.0);
  EXPECT_EQ(q.QueuedCount(), 1u);  // the interval has not passed
  q.Tick(1.5);
  ASSERT_TRUE(PumpUntil(q, [&] { return q.QueuedCount() == 0 && !q.InFlight(); }));
  EXPECT_EQ(collector.Accepted().back(), Names(22, 22));

  // Two events are far below the count trigger and no Tick follows, so only the quit call can send
  // them.
  q.Record(Event(23));
  q.Record(Event(24));
  q.OnApplicationQuit();  // blocking: sent before it returns
  EXPECT_EQ(collector.Accepted().back(), Names(23, 24));
  EXPECT_EQ(q.QueuedCount(), 0u);
}

TEST_F(HttpEventQueueTest, TooLargeHalvesTheBatchUntilItFits) {
  Collector collector([](std::size_t size, int) { return size > 5 ? 413 : 200; });
  HttpEventQueue q(Options(collector.Url()));
  for (int i = 1; i <= 20; ++i) { q.Record(Event(i)); }
  ASSERT_TRUE(PumpUntil(q, [&] { return q.QueuedCount() == 0 && !q.InFlight(); }));
  EXPECT_EQ(collector.AcceptedNames(), Names(1, 20));  // all of them, in order, none twice
  for (const auto& batch : collector.Accepted()) { EXPECT_LE(batch.size(), 5u); }
  EXPECT_EQ(q.BatchLimit(), 5u);  // 20 -> 10 -> 5
  EXPECT_EQ(q.RejectedCount(), 0u);
}

TEST_F(HttpEventQueueTest, BusyAndFailingCollectorsAreRetriedAfterAJitteredBackoff) {
  // 503, then 429, then accepted.
  Collector collector([](std::size_t, int call) { return call == 0 ? 503 : call == 1 ? 429 : 200; });
  HttpEventQueue q(Options(collector.Url()));
  for (int i = 1; i <= 20; ++i) { q.Record(Event(i)); }
  // The collector counts a call before the queue has seen the answer, so the wait also needs
  // InFlight() to clear; only then is the backoff set.
  ASSERT_TRUE(PumpUntil(q, [&] { return collector.Calls() == 1 && !q.InFlight(); }));
  const double first = q.BackoffLeft();
  EXPECT_GE(first, 0.5);  // 1 s, +-50 %
  EXPECT_LE(first, 1.5);
  q.Flush();  // nothing goes while the backoff runs
  EXPECT_FALSE(q.InFlight());
  // Passes exactly the remaining backoff, whatever the jitter made of it.
  q.Tick(first);
  ASSERT_TRUE(PumpUntil(q, [&] { return collector.Calls() == 2 && !q.InFlight(); }));
  const double second = q.BackoffLeft();
  EXPECT_GE(second, 1.0);  // 2 s, +-50 %
  EXPECT_LE(second, 3.0);
  q.Tick(second);
  ASSERT_TRUE(PumpUntil(q, [&] { return q.QueuedCount() == 0 && !q.InFlight(); }));
  EXPECT_EQ(collector.AcceptedNames(), Names(1, 20));
  EXPECT_EQ(q.RejectedCount(), 0u);

  // A collector nobody listens on counts as failing too: the events stay queued.
  HttpEventQueueOptions o =
      Options("http://127.0.0.1:" + std::to_string(eng::test::ClosedPort()) + "/collect");
  // Its own file, since q is still alive and uses the default one.
  o.queue_file = dir_.path() / "other-queue.jsonl";
  HttpEventQueue down(o);
  down.Record(Event(1));
  down.Flush();
  ASSERT_TRUE(PumpUntil(down, [&] { return !down.InFlight(); }));
  EXPECT_EQ(down.QueuedCount(), 1u);
  EXPECT_GT(down.BackoffLeft(), 0.0);
}

TEST_F(HttpEventQueueTest, OtherClientErrorsDropTheBatchCountedAndLogged) {
  Collector collector([](std::size_t, int call) { return call == 0 ? 400 : 200; });
  HttpEventQueue q(Options(collector.Url()));
  for (int i = 1; i <= 20; ++i) { q.Record(Event(i)); }
  ASSERT_TRUE(PumpUntil(q, [&] { return q.QueuedCount() == 0 && !q.InFlight(); }));
  // Counts events, not batches: one refused request adds 20.
  EXPECT_EQ(q.RejectedCount(), 20u);
  EXPECT_TRUE(collector.Accepted().empty());
  EXPECT_TRUE(log_.LogContains("refused a batch of 20 event(s) (status 400)"));
  // The queue goes on with later events.
  q.Record(Event(21));
  q.OnApplicationPause(true);
  ASSERT_TRUE(PumpUntil(q, [&] { return q.QueuedCount() == 0 && !q.InFlight(); }));
  EXPECT_EQ(collector.AcceptedNames(), Names(21, 21));
}

TEST_F(HttpEventQueueTest, EventsOfAKilledProcessAreSentByTheNextOne) {
  const HttpEventQueueOptions offline = Options("");
  // Forks before the collector starts its server, because only the forking thread lives on in a
  // child.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The "first run": five events wait (no collector reachable), then the process is killed
    // without any chance to flush or clean up.
    HttpEventQueue q(offline);
    // Nothing flushes after these calls, so each Record must have reached the file by itself.
    for (int i = 1; i <= 5; ++i) { q.Record(Event(i)); }
    ::kill(::getpid(), SIGKILL);
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // An exit code of 3 would mean the kill did not end the child, and the test would prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  Collector collector;
  HttpEventQueue q(Options(collector.Url()));
  EXPECT_EQ(q.QueuedCount(), 5u);
  EXPECT_TRUE(log_.LogContains("5 event(s) waiting from an earlier run"));
  q.Tick(30.0);  // the interval flush
  ASSERT_TRUE(PumpUntil(q, [&] { return q.QueuedCount() == 0 && !q.InFlight(); }));
  EXPECT_EQ(collector.AcceptedNames(), Names(1, 5));
  // Sent events are gone from the file: a third run has nothing to send.
  HttpEventQueue third(Options(collector.Url()));
  // q is still open here, so the sent events left the file when they were answered, not when the
  // queue was destroyed.
  EXPECT_EQ(third.QueuedCount(), 0u);
}

TEST_F(HttpEventQueueTest, BeyondAThousandTheOldestAreDroppedAndCounted) {
  {
    HttpEventQueue q(Options(""));
    // Without a URL nothing leaves the queue, so 1,005 records push out ev_1 to ev_5.
    for (int i = 1; i <= 1005; ++i) { q.Record(Event(i)); }
    EXPECT_EQ(q.QueuedCount(), 1000u);
    EXPECT_EQ(q.DroppedCount(), 5u);
    EXPECT_TRUE(log_.LogContains("the oldest event was dropped, 1 dropped so far"));
    EXPECT_TRUE(log_.LogContains("no collector URL is set"));
  }
  // What is kept on disk is the newest 1,000, in order.
  Collector collector;
  HttpEventQueue q(Options(collector.Url()));
  EXPECT_EQ(q.QueuedCount(), 1000u);
  // One blocking call has to deliver the whole backlog, as no Tick follows.
  q.OnApplicationQuit();
  const auto names = collector.AcceptedNames();
  ASSERT_EQ(names.size(), 1000u);
  EXPECT_EQ(names.front(), "ev_6");
  EXPECT_EQ(names.back(), "ev_1005");
}

TEST_F(HttpEventQueueTest, ACorruptedQueueFileIsSetAsideAndANewQueueStarts) {
  const auto file = dir_.path() / HttpEventQueue::kFileName;
  {
    // The inner scope closes the stream, so the text is on disk before the queue reads it.
    std::ofstream out(file);
    out << R"({"time":"t","service":"ads","call":"Show","params":{}})"
        << "\n"
        << "{\"time\":\"t\",\"serv"
        << "\n"  // cut short
        << R"({"time":"t","service":"ads","call":"Load","params":{"n":"1"}})"
        << "\n";
  }
  HttpEventQueue q(Options(""));
  // The intact lines on both sides of the broken one are kept.
  EXPECT_EQ(q.QueuedCount(), 2u);
  EXPECT_TRUE(log_.LogContains("line 2: not JSON"));
  int aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    // rfind from position 0 tests for a prefix, leaving the rest of the name open.
    if (entry.path().filename().string().rfind(std::string(HttpEventQueue::kFileName) + ".corrupt-", 0) ==
        0) {
      ++aside;
    }
  }
  EXPECT_EQ(aside, 1);
  q.Record(Event(1));
  HttpEventQueue reopened(Options(""));
  // Two salvaged events plus the one just recorded, read back while q is still open.
  EXPECT_EQ(reopened.QueuedCount(), 3u);
}

}  // namespace
}  // namespace game
