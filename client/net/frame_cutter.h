// Cuts the game server's byte stream into frames: a 4-byte big-endian length of what follows
// (the 2-byte big-endian message id and the body), the id, the body. Bytes that do not make a
// whole frame yet wait for the next read. The socket client feeds it from its I/O thread; it
// holds no lock and no connection of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace game {

class FrameCutter {
 public:
  static constexpr std::size_t kHeaderSize = 6;
  // Gets every whole frame in stream order; returns false to stop cutting (the connection was
  // closed from inside), which drops whatever is buffered.
  using FrameFn = std::function<bool(int16_t id, std::span<const uint8_t> body)>;

  // cap: the largest accepted length field (below 2 means no frame is ever accepted).
  explicit FrameCutter(int64_t cap = int64_t{16} << 20) : cap_(cap) {}

  // Forgets what is buffered and takes a new cap (a new connection).
  void Reset(int64_t cap);
  // Appends bytes and hands every frame now whole to on_frame. Returns what is wrong with the
  // stream ("" when nothing is): a length field below 2 or over the cap, checked on the header
  // alone before any of the body is waited for. After a problem the rest of the stream is
  // dropped; the connection is to be closed.
  std::string Feed(std::span<const uint8_t> bytes, const FrameFn& on_frame);
  // Bytes kept for a frame not yet whole.
  std::size_t buffered() const { return buffer_.size(); }

 private:
  std::vector<uint8_t> buffer_;
  int64_t cap_;
};

}  // namespace game
