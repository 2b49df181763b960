// The framework logger: level filter, what handlers receive, handlers under concurrent logging,
// removal, and handlers that log or throw.
#include "engine/log/log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// External linkage and no inlining, so the stack excerpts can name these frames (functions
// with internal linkage show up as addresses only).
namespace log_test_frames {
[[gnu::noinline]] void InnerReporter(int skip) {
  eng::log::ErrorWithStack("with stack", skip);
  __asm__ volatile("" ::: "memory");
}
[[gnu::noinline]] void OuterReporter(int skip) {
  InnerReporter(skip);
  __asm__ volatile("" ::: "memory");
}
}  // namespace log_test_frames

namespace {

using eng::log::Level;
using eng::log::LogKind;

struct Record {
  std::string text;
  std::string stack;
  LogKind kind;
};

// Collects what the log event delivers; console output off so the test log stays readable.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::log::SetConsoleEnabled(false);
    eng::log::SetLevel(Level::Trace);
    token_ = eng::log::AddHandler([this](const std::string& text, const std::string& stack, LogKind kind) {
      std::lock_guard lock(mutex_);
      records_.push_back({text, stack, kind});
    });
  }
  void TearDown() override {
    eng::log::RemoveHandler(token_);
    eng::log::SetLevel(Level::Info);
    eng::log::SetConsoleEnabled(true);
  }
  std::vector<Record> Records() {
    std::lock_guard lock(mutex_);
    return records_;
  }

  uint64_t token_ = 0;
  std::mutex mutex_;
  std::vector<Record> records_;
};

void LogAll() {
  eng::log::Trace("t");
  eng::log::Debug("d");
  eng::log::Info("i");
  eng::log::Warning("w");
  eng::log::Error("e");
}

TEST_F(LogTest, LevelDropsLowerMessagesBeforeHandlers) {
  const struct {
    Level level;
    std::string expected;
  } cases[] = {
      {Level::Trace, "tdiwe"}, {Level::Debug, "diwe"}, {Level::Info, "iwe"},
      {Level::Warning, "we"},  {Level::Error, "e"},    {Level::Off, ""},
  };
  for (const auto& c : cases) {
    records_.clear();
    eng::log::SetLevel(c.level);
    EXPECT_EQ(eng::log::GetLevel(), c.level);
    LogAll();
    std::string got;
    for (const auto& r : Records()) { got += r.text; }
    EXPECT_EQ(got, c.expected) << "level " << static_cast<int>(c.level);
  }
}

TEST_F(LogTest, HandlerGetsTextStackAndKind) {
  eng::log::Info("info text");
  eng::log::Warning("warn text");
  eng::log::Error("error text");
  eng::log::ErrorWithStack("given stack", std::string_view("  at somewhere"));
  eng::log::Exception("caught", "  at thrower");
  const auto records = Records();
  ASSERT_EQ(records.size(), 5u);
  const struct {
    std::string text;
    std::string stack;
    LogKind kind;
  } expected[] = {
      {"info text", "", LogKind::Log},
      {"warn text", "", LogKind::Warning},
      {"error text", "", LogKind::Error},
      {"given stack", "  at somewhere", LogKind::Error},
      {"caught", "  at thrower", LogKind::Exception},
  };
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].text, expected[i].text);
    EXPECT_EQ(records[i].stack, expected[i].stack);
    EXPECT_EQ(records[i].kind, expected[i].kind) << expected[i].text;
  }
}

TEST_F(LogTest, ErrorWithStackStartsAtTheCallerAndHonoursSkip) {
  log_test_frames::OuterReporter(1);
  log_test_frames::OuterReporter(2);
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, LogKind::Error);
  EXPECT_EQ(records[0].text, "with stack");
  const auto first_line = [](const std::string& stack) { return stack.substr(0, stack.find('\n')); };
  // skip 1: the excerpt starts at the function that called ErrorWithStack
  EXPECT_EQ(records[0].stack.find("  at "), 0u) << records[0].stack;
  EXPECT_NE(first_line(records[0].stack).find("InnerReporter"), std::string::npos) << records[0].stack;
  EXPECT_EQ(records[0].stack.find("ErrorWithStack"), std::string::npos) << records[0].stack;
  // skip 2: that function is left out as well, so its caller comes first
  EXPECT_EQ(records[1].stack.find("InnerReporter"), std::string::npos) << records[1].stack;
  EXPECT_NE(first_line(records[1].stack).find("OuterReporter"), std::string::npos) << records[1].stack;
}

TEST_F(LogTest, CaptureStackLimitsFrames) {
  EXPECT_EQ(eng::log::CaptureStack(1, 0), "");
  const std::string two = eng::log::CaptureStack(1, 2);
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 1) << two;
  // a skip past the whole stack gives an empty excerpt, not a crash
  EXPECT_EQ(eng::log::CaptureStack(100000, 4), "");
}

TEST_F(LogTest, HandlersFromSeveralThreadsSeeEveryMessage) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 200;
  std::atomic<int> second{0};
  const auto extra = eng::log::AddHandler([&](const std::string&, const std::string&, LogKind) { ++second; });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i) {
        eng::log::Info("thread " + std::to_string(t) + " line " + std::to_string(i));
      }
    });
  }
  // Handlers come and go while the threads log: neither deadlock nor lost messages for the
  // handlers that stay.
  for (int i = 0; i < 100; ++i) {
    eng::log::RemoveHandler(eng::log::AddHandler([](auto&&...) {}));
  }
  for (auto& th : threads) { th.join(); }
  eng::log::RemoveHandler(extra);
  EXPECT_EQ(second.load(), kThreads * kPerThread);
  const auto records = Records();
  ASSERT_EQ(records.size(), static_cast<size_t>(kThreads * kPerThread));
  // each thread's lines arrive in its own order
  std::vector<int> next(kThreads, 0);
  for (const auto& r : records) {
    int t = -1;
    int i = -1;
    ASSERT_EQ(std::sscanf(r.text.c_str(), "thread %d line %d", &t, &i), 2) << r.text;
    EXPECT_EQ(i, next[static_cast<std::size_t>(t)]++);
  }
}

TEST_F(LogTest, RemovedHandlerGetsNothingMoreAndUnknownTokensAreIgnored) {
  int calls = 0;
  const auto token = eng::log::AddHandler([&](auto&&...) { ++calls; });
  EXPECT_NE(token, 0u);
  EXPECT_NE(token, token_);
  eng::log::Info("one");
  eng::log::RemoveHandler(token);
  eng::log::RemoveHandler(token);
  eng::log::RemoveHandler(987654321);
  eng::log::Info("two");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Records().size(), 2u);
  EXPECT_EQ(eng::log::AddHandler(nullptr), 0u);  // an empty function is not registered
}

TEST_F(LogTest, HandlerMayLogRemoveItselfOrThrow) {
  uint64_t self = 0;
  int self_calls = 0;
  self = eng::log::AddHandler([&](const std::string& text, const std::string&, LogKind) {
    ++self_calls;
    eng::log::Warning("echo of " + text);  // reaches the console, not the handlers again
    eng::log::RemoveHandler(self);
  });
  const auto thrower = eng::log::AddHandler([](auto&&...) { throw std::runtime_error("handler failed"); });
  eng::log::Info("first");
  eng::log::Info("second");
  eng::log::RemoveHandler(thrower);
  EXPECT_EQ(self_calls, 1);
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);  // the thrower did not stop delivery to the others
  EXPECT_EQ(records[0].text, "first");
  EXPECT_EQ(records[1].text, "second");
}

TEST(LogConsole, WritesTimeLevelAndText) {
  eng::log::SetConsoleEnabled(true);
  eng::log::SetLevel(Level::Info);
  const bool terminal = isatty(fileno(stdout)) != 0;  // colour is chosen when the sink is made
  ::testing::internal::CaptureStdout();
  eng::log::Warning("console line");
  eng::log::ErrorWithStack("with excerpt", std::string_view("  at frame_one"));
  eng::log::Debug("not shown");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("] [warning] console line\n"), std::string::npos) << out;
  EXPECT_NE(out.find("] [error] with excerpt\n  at frame_one\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("not shown"), std::string::npos) << out;
  if (!terminal) { EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no colour codes off a terminal"; }
  EXPECT_EQ(out[0], '[');
  EXPECT_EQ(out[3], ':');  // [HH:MM:SS.mmm]
}

}  // namespace
