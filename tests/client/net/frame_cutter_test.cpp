// The frame cutter alone: frames come out whole and in order however the reads split the
// stream, a bad length field stops the stream with a message naming it, and a stop from the
// frame handler drops the rest.
#include "client/net/frame_cutter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/devserver/dev_server.h"

namespace game {
namespace {

using Frames = std::vector<std::pair<int16_t, std::vector<uint8_t>>>;

// Feeds the stream in reads of `step` bytes; the frames cut and the last problem.
std::pair<Frames, std::string> Cut(const std::vector<uint8_t>& stream, size_t step, int64_t cap = 1 << 20) {
  FrameCutter cutter(cap);
  Frames got;
  std::string problem;
  for (size_t at = 0; at < stream.size() && problem.empty(); at += step) {
    const size_t n = std::min(step, stream.size() - at);
    problem = cutter.Feed({stream.data() + at, n}, [&got](int16_t id, std::span<const uint8_t> body) {
      got.emplace_back(id, std::vector<uint8_t>(body.begin(), body.end()));
      return true;
    });
  }
  return {got, problem};
}

TEST(FrameCutterTest, FramesComeOutWholeWhereverTheReadsSplitThem) {
  const Frames sent = {{1, {0xAA}}, {-32768, {}}, {7, std::vector<uint8_t>(300, 0x5C)}, {2, {1, 2, 3}}};
  std::vector<uint8_t> stream;
  for (const auto& [id, body] : sent) {
    const auto frame = devserver::EncodeFrame(id, body);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  for (size_t step : {size_t{1}, size_t{5}, size_t{6}, size_t{7}, size_t{64}, stream.size()}) {
    const auto [got, problem] = Cut(stream, step);
    EXPECT_EQ(problem, "") << "reads of " << step;
    EXPECT_EQ(got, sent) << "reads of " << step;
  }
  // Three bytes of a header wait for the rest.
  FrameCutter cutter;
  EXPECT_EQ(cutter.Feed(std::span<const uint8_t>(stream.data(), 3), [](int16_t, auto) { return true; }), "");
  EXPECT_EQ(cutter.buffered(), 3U);
}

TEST(FrameCutterTest, ABadLengthFieldStopsTheStreamAndAStopDropsTheRest) {
  const struct {
    std::vector<uint8_t> header;
    const char* problem;
  } cases[] = {
      {{0, 0, 0, 1, 0, 9}, "frame length 1 (message id 9) is below 2: the stream is broken"},
      {{0x80, 0, 0, 0, 0, 9}, "frame length -2147483648 (message id 9) is below 2: the stream is broken"},
      {{0, 0, 1, 3, 0, 9}, "frame length 259 (message id 9) is over the limit of 258 bytes"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> stream = devserver::EncodeFrame(4, {1});
    stream.insert(stream.end(), c.header.begin(), c.header.end());
    const auto [got, problem] = Cut(stream, stream.size(), 258);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(got.size(), 1U) << "the frame before the bad header is delivered";
  }
  FrameCutter cutter;
  std::vector<uint8_t> two = devserver::EncodeFrame(1, {1});
  const auto second = devserver::EncodeFrame(2, {2});
  two.insert(two.end(), second.begin(), second.end());
  int calls = 0;
  EXPECT_EQ(cutter.Feed(two, [&calls](int16_t, auto) { return ++calls < 1; }), "");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(cutter.buffered(), 0U);
}

}  // namespace
}  // namespace game
