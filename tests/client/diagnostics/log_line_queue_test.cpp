// The sink's bounded hand-over queue: bounds by count and by bytes, the dropped count carried by
// the next line that fits (or handed over as a tail), lines cut at 4 KiB on a character
// boundary, and lines that wrap around the end of the byte ring.
#include "client/diagnostics/log_line_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace game {
namespace {

using eng::log::LogKind;

struct Popped {
  std::string text;
  LogKind kind = LogKind::Log;
  uint64_t dropped = 0;
};

Popped PopOne(LogLineQueue& q) {
  Popped p;
  EXPECT_TRUE(q.Pop(p.text, p.kind, p.dropped));
  return p;
}

TEST(LogLineQueueTest, PastTheLineBoundLinesAreCountedAndTheCountRidesOnTheNextLine) {
  LogLineQueue q(3, 1024);
  for (const char* line : {"a", "b", "c", "d", "e"}) { q.Push({line}, LogKind::Log, 4096); }
  EXPECT_EQ(q.size(), 3u);
  EXPECT_EQ(PopOne(q).text, "a");
  ASSERT_TRUE(q.Push({"f"}, LogKind::Warning, 4096));
  EXPECT_EQ(PopOne(q).text, "b");
  EXPECT_EQ(PopOne(q).text, "c");
  const Popped f = PopOne(q);
  EXPECT_EQ(f.text, "f");
  EXPECT_EQ(f.kind, LogKind::Warning);
  EXPECT_EQ(f.dropped, 2u);  // d and e went missing before f
  // Drops with no line after them are handed over on their own.
  LogLineQueue full(1, 1024);
  full.Push({"x"}, LogKind::Log, 4096);
  full.Push({"y"}, LogKind::Log, 4096);
  EXPECT_EQ(full.TakeDroppedTail(), 1u);
  EXPECT_EQ(full.TakeDroppedTail(), 0u);
}

TEST(LogLineQueueTest, TheByteBoundDropsWhatDoesNotFitAndFreesWhatWasTaken) {
  LogLineQueue q(100, 10);
  EXPECT_TRUE(q.Push({"123456"}, LogKind::Log, 4096));
  EXPECT_FALSE(q.Push({"abcde"}, LogKind::Log, 4096));  // 6 + 5 > 10
  EXPECT_TRUE(q.Push({"abcd"}, LogKind::Log, 4096));
  EXPECT_EQ(q.bytes(), 10u);
  EXPECT_EQ(PopOne(q).text, "123456");
  // This one wraps around the end of the ring: it must come back whole.
  EXPECT_TRUE(q.Push({"wrap56"}, LogKind::Error, 4096));
  const Popped abcd = PopOne(q);
  EXPECT_EQ(abcd.text, "abcd");
  EXPECT_EQ(abcd.dropped, 1u);
  EXPECT_EQ(PopOne(q).text, "wrap56");
  EXPECT_TRUE(q.empty());
}

TEST(LogLineQueueTest, LongLinesAreCutOnACharacterBoundaryAndMarked) {
  LogLineQueue q(4, 1 << 16);
  // "é" is two bytes: a cut at an odd length would split it.
  std::string text;
  for (int i = 0; i < 3000; ++i) { text += "\xC3\xA9"; }
  ASSERT_TRUE(q.Push({text, "\n", "stack"}, LogKind::Exception, 4096));
  const Popped p = PopOne(q);
  EXPECT_LE(p.text.size(), 4096u);
  EXPECT_GE(p.text.size(), 4090u);
  EXPECT_EQ(p.text.substr(p.text.size() - 3), "...");
  const std::string body = p.text.substr(0, p.text.size() - 3);
  EXPECT_EQ(body.size() % 2, 0u);
  EXPECT_EQ(body, text.substr(0, body.size()));
  // Pieces are joined when they fit.
  ASSERT_TRUE(q.Push({"msg", "\n", "  at f"}, LogKind::Assert, 4096));
  EXPECT_EQ(PopOne(q).text, "msg\n  at f");
}

}  // namespace
}  // namespace game
