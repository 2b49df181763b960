// The socket client's frame cutting (see frame_cutter.h).
#include "client/net/frame_cutter.h"

#include <bit>
#include <cstring>

#include "client/net/convert_endian.h"

namespace game {

namespace {

// Turns a growing byte buffer into whole frames, in stream order. Feed appends the new bytes,
// walks the buffer with pos and erases the consumed front once at the end, so between calls the
// buffer starts at a frame header.
template <class T>
T ReadBigEndian(const uint8_t* p) {
  T v;
  // Copying avoids a misaligned read, as a frame can start at any offset.
  std::memcpy(&v, p, sizeof(v));
  if constexpr (std::endian::native == std::endian::little) { v = ConvertEndian::Convert(v); }
  return v;
}

}  // namespace

void FrameCutter::Reset(int64_t cap) {
  buffer_.clear();
  cap_ = cap;
}

std::string FrameCutter::Feed(std::span<const uint8_t> bytes, const FrameFn& on_frame) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  std::size_t pos = 0;
  std::string problem;
  while (buffer_.size() - pos >= kHeaderSize) {
    const int32_t frame_length = ReadBigEndian<int32_t>(&buffer_[pos]);
    const int16_t msg_id = ReadBigEndian<int16_t>(&buffer_[pos + 4]);
    if (frame_length < 2) {
      problem = "frame length " + std::to_string(frame_length) + " (message id " + std::to_string(msg_id) +
                ") is below 2: the stream is broken";
      break;
    }
    if (frame_length > cap_) {
      problem = "frame length " + std::to_string(frame_length) + " (message id " + std::to_string(msg_id) +
                ") is over the limit of " + std::to_string(cap_) + " bytes";
      break;
    }
    // The length field counts the id's 2 bytes: a length of 10 means an 8-byte body and 14 bytes
    // in all.
    const std::size_t body_length = static_cast<std::size_t>(frame_length) - 2;
    // pos stays on the header, which is read again on the next Feed.
    if (buffer_.size() - pos - kHeaderSize < body_length) { break; }
    // Points into buffer_, so the callback must copy what it keeps.
    const std::span<const uint8_t> body(buffer_.data() + pos + kHeaderSize, body_length);
    pos += kHeaderSize + body_length;
    if (!on_frame(msg_id, body)) {
      buffer_.clear();
      return {};
    }
  }
  if (!problem.empty()) {
    buffer_.clear();
    return problem;
  }
  // Only an incomplete frame stays behind.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos));
  return {};
}

}  // namespace game
