// A bounded queue of log lines, bounded both by line count and by bytes, with its storage made
// once (a byte ring and a record ring), so pushing and popping allocate nothing. Lines that do
// not fit are dropped and counted; the count travels with the next line that fits, so a reader
// can say where lines went missing. Not locked: the owner holds its lock around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/log.h"

namespace game {

class LogLineQueue {
 public:
  LogLineQueue(size_t max_lines, size_t max_bytes);

  // Appends the pieces as one line, cut to max_line_bytes at a UTF-8 character boundary (a cut
  // line ends in "..."). False, and counted as dropped, when the queue is full.
  bool Push(std::initializer_list<std::string_view> pieces, eng::log::LogKind kind, size_t max_line_bytes);
  // Takes the oldest line into out (its capacity is reused). dropped_before: lines dropped
  // between the previous line and this one. False when empty.
  bool Pop(std::string& out, eng::log::LogKind& kind, uint64_t& dropped_before);
  // Lines dropped after the last queued line; the count is handed over and reset.
  uint64_t TakeDroppedTail();
  uint64_t droppedTail() const { return dropped_pending_; }

  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  size_t bytes() const { return used_bytes_; }
  size_t maxLines() const { return records_.size(); }
  size_t maxBytes() const { return ring_.size(); }
  void Clear();

  // The length of text cut to at most max_bytes without splitting a UTF-8 character.
  static size_t Utf8CutLength(std::string_view text, size_t max_bytes);

 private:
  struct Record {
    size_t offset = 0;
    size_t length = 0;
    eng::log::LogKind kind = eng::log::LogKind::Log;
    uint64_t dropped_before = 0;
  };
  void Write(std::string_view piece);

  std::vector<char> ring_;
  std::vector<Record> records_;
  size_t head_record_ = 0;  // oldest record
  size_t count_ = 0;
  size_t write_offset_ = 0;  // where the next byte goes
  size_t used_bytes_ = 0;
  uint64_t dropped_pending_ = 0;
};

}  // namespace game
