// Shared pieces of the services tests: a scratch data folder with the settings of a test, an
// in-memory event sink, and reading the event file back.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "client/services/event_record.h"
#include "client/services/i_event_sink.h"
#include "engine/platform/config_store.h"
#include "engine/platform/paths.h"

namespace game::test {

// A fresh persistent folder and a clean settings store for each test; both restored after.
class ScratchData {
 public:
  ScratchData() {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("parapet_services_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    previous_ = eng::Paths::PersistentDataPath();
    eng::Paths::SetPersistentDataPath(root_);
    eng::ConfigStore::Process().Clear();
  }
  ~ScratchData() {
    eng::ConfigStore::Process().Clear();
    eng::Paths::SetPersistentDataPath(previous_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& root() const { return root_; }
  static void Set(const std::string& key, const std::string& value) {
    eng::ConfigStore::Process().Set(key, value);
  }

 private:
  std::filesystem::path root_;
  std::filesystem::path previous_;
};

class MemorySink final : public IEventSink {
 public:
  void Record(const EventRecord& record) override { records.push_back(record); }
  std::vector<EventRecord> records;
};

inline std::vector<EventRecord> ReadEventFile(const std::filesystem::path& file) {
  std::vector<EventRecord> out;
  std::ifstream in(file);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    EventRecord r;
    std::string error;
    EXPECT_TRUE(DecodeEventLine(line, &r, &error)) << file << ":" << n << ": " << error;
    out.push_back(std::move(r));
  }
  return out;
}

inline std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The event names a service was sent, in order (TrackEvent / LogEvent records only).
inline std::vector<std::string> EventsOf(const std::vector<EventRecord>& records,
                                         const std::string& service) {
  std::vector<std::string> names;
  for (const EventRecord& r : records) {
    if (r.service == service && !r.event.empty()) { names.push_back(r.event); }
  }
  return names;
}

}  // namespace game::test
