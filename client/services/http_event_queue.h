// The "http" backend: service calls go to a collector URL as JSON batches ({"events":[...]},
// POST, application/json) from a bounded queue kept on disk, so events wait across restarts
// and outages. Batches go out when 20 events wait, every 30 s, on application pause, and on
// quit (then blocking, within a short budget). The queue holds at most 1,000 events; beyond
// that the oldest are dropped and counted. Answers: 2xx removes the batch; 413 halves the batch
// and retries (a single event that is still too large is dropped); 429, 5xx and failed
// transfers retry after a backoff with jitter; any other 4xx drops the batch, counted. One
// batch is in flight at a time. A queue file that cannot be read is set aside, never wedged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "client/services/i_event_sink.h"
#include "engine/net/http_client.h"

namespace game {

struct HttpEventQueueOptions {
  std::string url;                   // the collector; empty: events wait in the queue
  std::filesystem::path queue_file;  // one JSON line per waiting event
  std::size_t max_events = 1000;
  std::size_t flush_count = 20;  // a batch goes out when this many wait; largest batch
  double flush_interval_seconds = 30.0;
  double backoff_first_seconds = 1.0;  // doubled per failed try, up to backoff_max_seconds
  double backoff_max_seconds = 60.0;
  double request_timeout_seconds = 10.0;
  double quit_budget_seconds = 3.0;  // the blocking flush at quit stops after this long
  uint64_t jitter_seed = 0;          // 0: seeded from the system's random source
};

class HttpEventQueue final : public IEventSink {
 public:
  static constexpr const char* kFileName = "events-queue.jsonl";

  explicit HttpEventQueue(HttpEventQueueOptions options);
  ~HttpEventQueue() override;
  HttpEventQueue(const HttpEventQueue&) = delete;
  HttpEventQueue& operator=(const HttpEventQueue&) = delete;

  void Record(const EventRecord& record) override;
  // Delivers answers, counts down the flush interval and the backoff.
  void Tick(double seconds) override;
  void OnApplicationPause(bool paused) override;
  // Sends what waits, blocking, within quit_budget_seconds; what is left stays on disk.
  void OnApplicationQuit() override;

  // Starts a batch now unless one is in flight, a backoff runs, or nothing waits.
  void Flush();

  std::size_t QueuedCount() const { return queue_.size(); }
  bool InFlight() const { return in_flight_; }
  std::size_t BatchLimit() const { return batch_limit_; }
  double BackoffLeft() const { return backoff_left_; }
  // Events dropped because the queue was full, and because the collector refused them.
  uint64_t DroppedCount() const { return dropped_; }
  uint64_t RejectedCount() const { return rejected_; }
  const std::filesystem::path& queueFile() const { return options_.queue_file; }

 private:
  struct Item {
    uint64_t seq;
    EventRecord record;
    std::string line;  // the encoded record, as kept in the file
  };
  enum class Outcome { Sent, TooLarge, Retry, Refused };

  void Load();
  void Rewrite();
  void Append(const Item& item);
  void DropOldest();
  std::string BatchBody(std::size_t count) const;
  Outcome Classify(const eng::HttpResponse& response) const;
  // Applies an answer to the batch that ended at last_seq with count events. True when the
  // next batch may go at once.
  bool Apply(Outcome outcome, const eng::HttpResponse& response, uint64_t last_seq, std::size_t count);
  void RemoveThrough(uint64_t last_seq);
  void StartBackoff();

  HttpEventQueueOptions options_;
  std::deque<Item> queue_;
  uint64_t next_seq_ = 1;
  std::unique_ptr<eng::HttpClient> client_;
  bool in_flight_ = false;
  std::size_t batch_limit_;
  double since_flush_ = 0.0;
  double backoff_left_ = 0.0;
  int failures_ = 0;  // failed tries in a row, for the backoff
  uint64_t dropped_ = 0;
  uint64_t rejected_ = 0;
  bool warned_no_url_ = false;
  std::mt19937_64 jitter_;
};

}  // namespace game
