// The socket client's frame cutting on any stream, read in any pieces. The first byte picks
// the length cap; the rest is the stream, cut into reads by the bytes that follow each read's
// length byte. The frames (or the problem) must be the same as for the stream in one read,
// and no frame is longer than the cap allows.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "client/net/frame_cutter.h"
#include "fuzz/fuzz_common.h"

namespace {

using Frames = std::vector<std::pair<int16_t, std::vector<uint8_t>>>;

struct Result {
  Frames frames;
  std::string problem;
};

Result Run(const std::vector<std::span<const uint8_t>>& reads, int64_t cap) {
  game::FrameCutter cutter(cap);
  Result out;
  for (const auto& read : reads) {
    out.problem = cutter.Feed(read, [&out, cap](int16_t id, std::span<const uint8_t> body) {
      if (static_cast<int64_t>(body.size()) + 2 > cap) { std::abort(); }
      out.frames.emplace_back(id, std::vector<uint8_t>(body.begin(), body.end()));
      return true;
    });
    if (!out.problem.empty()) { break; }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size < 2) { return 0; }
  const int64_t caps[] = {2, 3, 64, 4096, int64_t{16} << 20};
  const int64_t cap = caps[data[0] % 5];
  const std::span<const uint8_t> stream(data + 1, size - 1);
  // Reads: a length byte (1..64), then that many stream bytes.
  std::vector<uint8_t> joined;
  std::vector<std::vector<uint8_t>> pieces;
  for (size_t at = 0; at < stream.size();) {
    const size_t n = std::min<size_t>(1 + stream[at] % 64, stream.size() - at - 1);
    ++at;
    pieces.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                        stream.begin() + static_cast<std::ptrdiff_t>(at + n));
    joined.insert(joined.end(), pieces.back().begin(), pieces.back().end());
    at += n;
  }
  std::vector<std::span<const uint8_t>> reads(pieces.begin(), pieces.end());
  reads.erase(std::remove_if(reads.begin(), reads.end(), [](const auto& r) { return r.empty(); }),
              reads.end());
  const Result split = Run(reads, cap);
  const Result whole = Run({std::span<const uint8_t>(joined)}, cap);
  if (split.frames != whole.frames || split.problem != whole.problem) { std::abort(); }
  return 0;
}
