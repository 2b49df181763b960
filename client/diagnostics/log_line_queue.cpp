// The bounded line queue: bytes go into a ring that a line may wrap around, records into a
// second ring; both are sized once in the constructor.
#include "client/diagnostics/log_line_queue.h"

#include <algorithm>
#include <cstring>

namespace game {

namespace {
// Push joins the pieces of a line and Write copies them into the byte ring, while a record keeps
// the offset, length and kind from which Pop rebuilds the oldest line. Both rings are consumed in
// the order they were filled, so the used byte count alone tells how much room is left. A refused
// line only raises a pending count, which the next accepted record carries.
constexpr std::string_view kCutMark = "...";
}  // namespace

// Each ring gets at least one slot, because offsets are taken modulo these sizes.
LogLineQueue::LogLineQueue(size_t max_lines, size_t max_bytes)
    : ring_(std::max<size_t>(max_bytes, 1)), records_(std::max<size_t>(max_lines, 1)) {}

size_t LogLineQueue::Utf8CutLength(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) { return text.size(); }
  // text[n] is the first byte left out, so a continuation byte there means a split character:
  // "abcd€" cut at 5 gives 4.
  size_t n = max_bytes;
  // Step back over continuation bytes (10xxxxxx) to the start of the character that was cut.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0U) == 0x80U) { --n; }
  return n;
}

void LogLineQueue::Write(std::string_view piece) {
  while (!piece.empty()) {
    const size_t room = ring_.size() - write_offset_;
    const size_t n = std::min(room, piece.size());
    std::memcpy(ring_.data() + write_offset_, piece.data(), n);
    write_offset_ = (write_offset_ + n) % ring_.size();
    piece.remove_prefix(n);
  }
}

bool LogLineQueue::Push(std::initializer_list<std::string_view> pieces, eng::log::LogKind kind,
                        size_t max_line_bytes) {
  size_t total = 0;
  for (std::string_view p : pieces) { total += p.size(); }
  const bool cut = total > max_line_bytes;
  const size_t keep = cut ? max_line_bytes - std::min(max_line_bytes, kCutMark.size()) : total;
  const size_t length = cut ? keep + std::min(max_line_bytes, kCutMark.size()) : total;
  // length is the most this line can take, so past this check Write cannot reach bytes still
  // queued.
  if (count_ == records_.size() || length > ring_.size() - used_bytes_) {
    ++dropped_pending_;
    return false;
  }
  Record& r = records_[(head_record_ + count_) % records_.size()];
  r.offset = write_offset_;
  r.kind = kind;
  r.dropped_before = dropped_pending_;
  dropped_pending_ = 0;
  size_t left = keep;
  size_t written = 0;
  for (std::string_view p : pieces) {
    if (left == 0) { break; }
    std::string_view part = p.substr(0, std::min(p.size(), left));
    if (cut && part.size() == left) { part = part.substr(0, Utf8CutLength(p, left)); }
    Write(part);
    written += part.size();
    // A shortened piece sets left to 0, so no later piece follows the gap.
    left = part.size() == p.size() ? left - part.size() : 0;
  }
  if (cut) {
    const std::string_view mark = kCutMark.substr(0, std::min(max_line_bytes, kCutMark.size()));
    Write(mark);
    written += mark.size();
  }
  r.length = written;
  // A UTF-8 cut can make written smaller than length; Pop subtracts this same figure.
  used_bytes_ += written;
  ++count_;
  return true;
}

bool LogLineQueue::Pop(std::string& out, eng::log::LogKind& kind, uint64_t& dropped_before) {
  if (count_ == 0) { return false; }
  const Record& r = records_[head_record_];
  // In a ring of 8, a 5-byte line at offset 6 gives 2 bytes here and 3 from the front.
  const size_t first = std::min(r.length, ring_.size() - r.offset);
  out.assign(ring_.data() + r.offset, first);
  out.append(ring_.data(), r.length - first);
  kind = r.kind;
  dropped_before = r.dropped_before;
  used_bytes_ -= r.length;
  head_record_ = (head_record_ + 1) % records_.size();
  --count_;
  if (count_ == 0) {
    // Start again at the front, so short bursts never wrap.
    head_record_ = 0;
    write_offset_ = 0;
  }
  return true;
}

uint64_t LogLineQueue::TakeDroppedTail() {
  const uint64_t n = dropped_pending_;
  dropped_pending_ = 0;
  return n;
}

void LogLineQueue::Clear() {
  head_record_ = count_ = write_offset_ = used_bytes_ = 0;
  dropped_pending_ = 0;
}

}  // namespace game
