// The log front: {0}-style formatting, a bad format logged raw instead of throwing, level
// routing to the framework logger, and the two stream helpers' lines.
#include "client/diagnostics/log_w.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/rx/subject.h"
#include "tests/client/core/msg_test_support.h"

namespace game {
namespace {

using eng::log::LogKind;
using testing::LogCapture;

// The front is checked at two points: the string that Format returns, and the lines a LogCapture
// collects when the level methods and stream helpers run. The captured lines keep text, kind and
// stack apart, so routing can be checked separately from formatting.
TEST(LogWTest, FormatsPositionalPlaceholders) {
  struct Case {
    std::string got, want;
  };
  // Without arguments the text comes back untouched, so {keeps} survives. With arguments a doubled
  // brace becomes a single one: "{{0}} = {0}" with 3 gives "{0} = 3".
  const std::vector<Case> cases = {
      {LogW::Format("a {0} b {1}", 1, "x"), "a 1 b x"},
      {LogW::Format("{1}{0}{1}", 'p', std::string("q")), "qpq"},
      {LogW::Format("{0:.2f}", 1.5), "1.50"},
      {LogW::Format("{0}", true), "true"},
      {LogW::Format("no args {keeps} braces"), "no args {keeps} braces"},
      {LogW::Format("{{0}} = {0}", 3), "{0} = 3"},
  };
  for (const Case& c : cases) { EXPECT_EQ(c.got, c.want); }
}

TEST(LogWTest, BadFormatIsLoggedRawWithANote) {
  LogCapture log;
  // Three different failures: an index beyond the single argument, a brace that is not closed, and
  // a name no argument carries.
  for (const char* bad : {"{1} needs two", "{0", "{x}"}) {
    log.Clear();
    EXPECT_NO_THROW(LogW::Warning(bad, 5));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << bad;
    // rfind from position 0 can match at the start alone, so this is a starts-with test: the raw
    // format leads and the note follows.
    EXPECT_EQ(lines[0].text.rfind(bad, 0), 0u) << lines[0].text;
    EXPECT_NE(lines[0].text.find("[bad log format:"), std::string::npos) << lines[0].text;
  }
}

TEST(LogWTest, EachLevelReachesTheEngineLog) {
  LogCapture log;
  LogW::Trace("t {0}", 1);
  LogW::Debug("d {0}", 2);
  LogW::Info("i {0}", 3);
  LogW::Warning("w {0}", 4);
  LogW::Error("e {0}", 5);
  LogW::LogErrorWithStack("s", "frame a\nframe b");
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 6u);
  const std::vector<std::string> texts = log.Texts();
  EXPECT_EQ(texts, (std::vector<std::string>{"t 1", "d 2", "i 3", "w 4", "e 5", "s"}));
  EXPECT_EQ(lines[2].kind, LogKind::Log);
  EXPECT_EQ(lines[3].kind, LogKind::Warning);
  EXPECT_EQ(lines[4].kind, LogKind::Error);
  EXPECT_EQ(lines[5].kind, LogKind::Error);
  EXPECT_EQ(lines[5].stack, "frame a\nframe b");
}

TEST(LogWTest, StreamHelpersLogValuesAndCompletion) {
  LogCapture log;
  eng::rx::Subject<int> source;
  std::vector<int> passed;
  // This subscriber must still receive the value, which shows that Log passes items on while it
  // writes them.
  auto logged = LogW::Log(source.AsObservable(), "value {0}").Subscribe([&passed](const int& v) {
    passed.push_back(v);
  });
  auto sub = LogW::SubscribeToLog(source.AsObservable(), "ticks");
  source.OnNext(1);
  source.OnCompleted();
  EXPECT_EQ(passed, (std::vector<int>{1}));
  // Completion adds one line, from SubscribeToLog; the Log stream writes its value and nothing at
  // the end.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"value 1", "OnN: ticks  1", "OnC: ticks Compelete"}));

  log.Clear();
  // The first subject has already completed, so the error path needs a new one.
  eng::rx::Subject<eng::rx::Unit> units;
  auto unit_sub = LogW::SubscribeToLog(units.AsObservable(), "u");
  units.OnNext(eng::rx::Unit{});
  units.OnError(std::make_exception_ptr(std::runtime_error("broke")));
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "OnN: u  ()");
  EXPECT_EQ(lines[1].kind, LogKind::Error);
  EXPECT_NE(lines[1].text.find("broke"), std::string::npos);
}

}  // namespace
}  // namespace game
