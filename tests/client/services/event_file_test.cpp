// The local event file (one flushed line per call, roll-over at the cap) and `parapet events`
// reading it back as a table, bad lines named by file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/events_command.h"
#include "client/services/local_event_file.h"
#include "tests/client/services/services_test_support.h"
#include "tests/support/engine_fixture.h"

namespace game {
namespace {

EventRecord Event(int n) {
  return EventRecord{
      "2026-12-25T12:00:00.000Z", "attribution", "TrackEvent", "ev_" + std::to_string(n), {{"uid", "abc"}}};
}

TEST(LocalEventFileTest, EachCallIsOnDiskAtOnceAndTheFileRollsOverAtItsCap) {
  test::ScratchData data;
  const auto file = data.root() / LocalEventFile::kFileName;
  const auto rolled = data.root() / LocalEventFile::kRolledFileName;
  LocalEventFile sink(data.root(), 2048);
  sink.Record(Event(1));
  // Readable while the sink is still open: nothing waits in a buffer.
  auto records = test::ReadEventFile(file);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], Event(1));

  const std::size_t line = EncodeEventLine(Event(10)).size() + 1;
  const int count = static_cast<int>(2048 / line) * 2 + 3;  // past the cap twice
  for (int i = 2; i <= count; ++i) { sink.Record(Event(i)); }
  EXPECT_LE(std::filesystem::file_size(file), 2048u);
  EXPECT_LE(std::filesystem::file_size(rolled), 2048u);
  // Nothing between the two files is lost but what rolled out of the older one.
  const auto older = test::ReadEventFile(rolled);
  const auto newer = test::ReadEventFile(file);
  ASSERT_FALSE(older.empty());
  ASSERT_FALSE(newer.empty());
  EXPECT_EQ(newer.back().event, "ev_" + std::to_string(count));
  EXPECT_EQ(older.back().event, "ev_" + std::to_string(count - static_cast<int>(newer.size())));
}

TEST(EventsCommandTest, PrintsTheTableAndNamesBadLines) {
  test::ScratchData data;
  eng::test::EngineFixture log;
  const auto file = data.root() / "events.jsonl";
  {
    std::ofstream out(file);
    out << EncodeEventLine(Event(1)) << "\n"
        << EncodeEventLine(
               EventRecord{"2026-12-25T12:00:01.000Z", "ads", "LoadRewardVideo", "", {{"unit_id", "u"}}})
        << "\n"
        << "not json\n"
        << R"({"time":"t","call":"x","params":{}})"
        << "\n";
  }
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(parapet::RunEventsCommand(file.string(), out, err), 1);
  const std::string table = out.str();
  EXPECT_NE(table.find("time"), std::string::npos);
  EXPECT_NE(table.find("parameters"), std::string::npos);
  EXPECT_NE(table.find("attribution  ev_1"), std::string::npos);
  EXPECT_NE(table.find("uid=abc"), std::string::npos);
  EXPECT_NE(table.find("[LoadRewardVideo]"), std::string::npos);
  EXPECT_NE(table.find("2 event(s)"), std::string::npos);
  EXPECT_NE(err.str().find(file.string() + ":3: not JSON"), std::string::npos);
  EXPECT_NE(err.str().find(file.string() + ":4: no \"service\" text"), std::string::npos);

  // Without a file: the data folder's rolled part first, then the current file.
  std::filesystem::rename(file, data.root() / LocalEventFile::kRolledFileName);
  {
    std::ofstream out2(data.root() / LocalEventFile::kFileName);
    out2 << EncodeEventLine(Event(2)) << "\n";
  }
  std::ostringstream out3;
  std::ostringstream err3;
  parapet::RunEventsCommand("", out3, err3);
  EXPECT_LT(out3.str().find("ev_1"), out3.str().find("ev_2"));

  std::ostringstream out4;
  std::ostringstream err4;
  EXPECT_EQ(parapet::RunEventsCommand((data.root() / "missing.jsonl").string(), out4, err4), 1);
  EXPECT_NE(err4.str().find("missing.jsonl: cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace game
