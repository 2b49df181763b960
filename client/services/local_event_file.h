// The "local" backend's file: one JSON line per service call in events.jsonl, written and
// flushed at once (a crash loses nothing already recorded). When the next line would take the
// file past its size cap, the file becomes events.1.jsonl (replacing an older one) and a new
// events.jsonl starts, so the two together stay under twice the cap.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "client/services/i_event_sink.h"

namespace game {

class LocalEventFile final : public IEventSink {
 public:
  static constexpr const char* kFileName = "events.jsonl";
  static constexpr const char* kRolledFileName = "events.1.jsonl";

  LocalEventFile(std::filesystem::path folder, int64_t max_bytes);
  ~LocalEventFile() override;
  LocalEventFile(const LocalEventFile&) = delete;
  LocalEventFile& operator=(const LocalEventFile&) = delete;

  void Record(const EventRecord& record) override;
  const std::filesystem::path& path() const { return path_; }

 private:
  bool Open();
  void Close();

  std::filesystem::path folder_;
  std::filesystem::path path_;
  int64_t max_bytes_;
  int64_t size_ = 0;
  std::FILE* file_ = nullptr;
  bool reported_ = false;  // a write problem is logged once, not per event
};

}  // namespace game
