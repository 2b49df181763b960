// The collector queue: disk-backed, bounded, batched, with backoff.
#include "client/services/http_event_queue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "client/diagnostics/log_w.h"

namespace game {

namespace {
constexpr uint64_t kDropLogEvery = 100;  // the first drop and every 100th are logged

// Colons are not allowed in Windows file names, so 19:27:58.123Z becomes 19-27-58.123Z.
std::string AsideStamp() {
  std::string t = UtcTimestampNow();
  for (char& c : t) {
    if (c == ':') { c = '-'; }
  }
  return t;
}
}  // namespace

HttpEventQueue::HttpEventQueue(HttpEventQueueOptions options)
    : options_(std::move(options)),
      client_(std::make_unique<eng::HttpClient>(eng::HttpClientOptions{1})),
      batch_limit_(std::max<std::size_t>(1, options_.flush_count)) {
  // With a limit of 0, Record would drop each event as soon as it was queued.
  if (options_.max_events == 0) { options_.max_events = 1; }
  // A fixed nonzero seed makes the retry waits repeatable; 0 takes a seed from the system.
  jitter_.seed(options_.jitter_seed != 0 ? options_.jitter_seed : std::random_device{}());
  Load();
}

HttpEventQueue::~HttpEventQueue() {
  // Answers not delivered yet are dropped; their events are still on disk and go next run.
  client_->Shutdown();
}

// [SECTION] the file

void HttpEventQueue::Load() {
  const std::filesystem::path& file = options_.queue_file;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return;  // no queue yet
  }
  std::string line;
  int line_no = 0;
  int bad = 0;
  std::string first_problem;
  while (std::getline(in, line)) {
    ++line_no;
    // Lets a file with CRLF line ends load as well: the stream is binary, so getline leaves the
    // '\r' in place.
    if (!line.empty() && line.back() == '\r') { line.pop_back(); }
    if (line.empty()) { continue; }
    EventRecord record;
    std::string error;
    if (!DecodeEventLine(line, &record, &error)) {
      if (bad++ == 0) { first_problem = LogW::Format("line {0}: {1}", line_no, error); }
      continue;
    }
    // Keeps the text as read, so a later Rewrite writes the line back unchanged. Sequence numbers
    // start afresh each run and rise in file order.
    queue_.push_back(Item{next_seq_++, std::move(record), line});
  }
  in.close();
  std::size_t over = queue_.size() > options_.max_events ? queue_.size() - options_.max_events : 0;
  // The front of the queue is the oldest: 1050 lines with max_events 1000 lose the first 50.
  for (; over > 0; --over) { DropOldest(); }
  if (bad > 0) {
    const std::filesystem::path aside = file.string() + ".corrupt-" + AsideStamp();
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    LogW::Warning(
        "HttpEventQueue: {0} {1} ({2} bad line(s)); the file is set aside as {3} and a new queue "
        "starts with the {4} readable event(s)",
        file.string(), first_problem, bad, ec ? std::string("(could not be moved)") : aside.string(),
        queue_.size());
    Rewrite();
  } else if (dropped_ > 0) {
    // Nothing was unreadable, but the file still holds the events just dropped and must be brought
    // back in line with memory.
    Rewrite();
  }
  if (!queue_.empty()) {
    LogW::Info("HttpEventQueue: {0} event(s) waiting from an earlier run", queue_.size());
  }
}

// Writes the whole queue anew; needed whenever events leave it, since Append can only add. On a
// failed write the old file stays in place.
void HttpEventQueue::Rewrite() {
  const std::filesystem::path& file = options_.queue_file;
  std::error_code ec;
  if (file.has_parent_path()) { std::filesystem::create_directories(file.parent_path(), ec); }
  const std::filesystem::path temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    for (const Item& item : queue_) { out << item.line << '\n'; }
    out.close();
    // Tested after close, so an error that shows only when the buffer is written out is caught
    // before the rename.
    if (!out) {
      LogW::Error("HttpEventQueue: cannot write {0}; waiting events may be lost at exit", temp.string());
      return;
    }
  }
  // The rename replaces the file whole, so a kill never leaves half a queue behind.
  std::filesystem::rename(temp, file, ec);
  if (ec) { LogW::Error("HttpEventQueue: cannot replace {0}: {1}", file.string(), ec.message()); }
}

// Adds one line instead of rewriting the file. If it fails, the event is still in queue_, and the
// next successful Rewrite puts it on disk.
void HttpEventQueue::Append(const Item& item) {
  const std::filesystem::path& file = options_.queue_file;
  std::error_code ec;
  if (file.has_parent_path()) { std::filesystem::create_directories(file.parent_path(), ec); }
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << item.line << '\n';
  out.flush();
  if (!out) {
    LogW::Error("HttpEventQueue: cannot append to {0}; the event waits in memory only", file.string());
  }
}

// The queue must not be empty. Only memory changes here: the caller rewrites the file, once for a
// whole run of drops.
void HttpEventQueue::DropOldest() {
  queue_.pop_front();
  ++dropped_;
  if (dropped_ == 1 || dropped_ % kDropLogEvery == 0) {
    LogW::Warning(
        "HttpEventQueue: the queue is full ({0} events): the oldest event was dropped, {1} dropped so far",
        options_.max_events, dropped_);
  }
}

// [SECTION] recording and the triggers

void HttpEventQueue::Record(const EventRecord& record) {
  Item item{next_seq_++, record, EncodeEventLine(record)};
  queue_.push_back(item);
  if (queue_.size() > options_.max_events) {
    while (queue_.size() > options_.max_events) { DropOldest(); }
    Rewrite();
  } else {
    Append(queue_.back());
  }
  // Flush decides whether anything goes out; during a request or a backoff the event just waits.
  if (queue_.size() >= options_.flush_count) { Flush(); }
}

void HttpEventQueue::Tick(double seconds) {
  client_->Pump();
  since_flush_ += seconds;
  if (backoff_left_ > 0.0) {
    backoff_left_ = std::max(0.0, backoff_left_ - seconds);
    // A retry after a backoff goes as soon as the wait is over.
    if (backoff_left_ == 0.0 && failures_ > 0) { Flush(); }
  }
  // Counts from the last send or the last expiry. It is reset here too because Flush may return
  // without sending, and would then be tried again on each frame.
  if (since_flush_ >= options_.flush_interval_seconds) {
    since_flush_ = 0.0;
    Flush();
  }
}

// Tries to send without waiting for the count or the interval; a request in flight or a running
// backoff still holds it back.
void HttpEventQueue::OnApplicationPause(bool paused) {
  if (paused) { Flush(); }
}

void HttpEventQueue::Flush() {
  // One request at a time: a second one would start from the same front of the queue and send the
  // same events again.
  if (in_flight_ || queue_.empty() || backoff_left_ > 0.0) { return; }
  if (options_.url.empty()) {
    if (!warned_no_url_) {
      LogW::Warning("HttpEventQueue: no collector URL is set; events wait in {0}",
                    options_.queue_file.string());
    }
    warned_no_url_ = true;
    return;
  }
  const std::size_t count = std::min(batch_limit_, queue_.size());
  // The batch is remembered by sequence number, not by count, because the queue may drop events
  // while the request runs. If 1 to 20 are in flight and 1 to 3 are dropped for new ones, the
  // answer removes 4 to 20 and leaves 21 onwards.
  const uint64_t last_seq = queue_[count - 1].seq;
  eng::HttpRequest request;
  request.method = "POST";
  request.url = options_.url;
  request.headers = {{"Content-Type", "application/json"}};
  request.body = BatchBody(count);
  request.timeout_seconds = options_.request_timeout_seconds;
  request.connect_timeout_seconds = std::min(options_.request_timeout_seconds, 15.0);
  request.max_body_bytes = 1 << 20;
  in_flight_ = true;
  since_flush_ = 0.0;
  client_->Send(std::move(request), [this, last_seq, count](const eng::HttpResponse& response) {
    // Cleared first, since Flush below returns while it is set. A cancelled request is not counted
    // as a failure, and its events stay queued.
    in_flight_ = false;
    if (response.cancelled) { return; }
    if (Apply(Classify(response), response, last_seq, count)) { Flush(); }
  });
}

// [SECTION] answers

std::string HttpEventQueue::BatchBody(std::size_t count) const {
  std::vector<EventRecord> batch;
  batch.reserve(count);
  for (std::size_t i = 0; i < count && i < queue_.size(); ++i) { batch.push_back(queue_[i].record); }
  return EncodeEventBatch(batch);
}

HttpEventQueue::Outcome HttpEventQueue::Classify(const eng::HttpResponse& response) const {
  if (!response.ok()) {
    return Outcome::Retry;  // no answer: connection, time limit
  }
  const int s = response.status;
  if (s >= 200 && s < 300) { return Outcome::Sent; }
  // 413 and 429 must be tested before the general 4xx case, which drops the batch: 404 is Refused,
  // while 429 and 503 are kept for a retry.
  if (s == 413) { return Outcome::TooLarge; }
  if (s == 429 || s >= 500) { return Outcome::Retry; }
  if (s >= 400) { return Outcome::Refused; }
  return Outcome::Retry;  // an answer the collector should not give (1xx, unfollowed 3xx)
}

// Settles one answer and returns true when another batch may follow at once. Events leave the
// queue when sent or refused; a retry keeps them all.
bool HttpEventQueue::Apply(Outcome outcome, const eng::HttpResponse& response, uint64_t last_seq,
                           std::size_t count) {
  switch (outcome) {
    case Outcome::Sent:
      failures_ = 0;
      RemoveThrough(last_seq);
      return !queue_.empty();  // drain what waits, one batch after the other
    case Outcome::TooLarge:
      if (count <= 1) {
        ++rejected_;
        LogW::Warning(
            "HttpEventQueue: the collector refused a single event as too large (413); it is dropped, {0} "
            "refused so far",
            rejected_);
        RemoveThrough(last_seq);
        return true;
      }
      // Halves the batch that was sent, so a limit of 20 goes 10, 5, 2, 1 until the collector
      // accepts. At 1 there is nothing left to split and the event is dropped above. A later
      // success does not raise the limit again.
      batch_limit_ = std::max<std::size_t>(1, count / 2);
      LogW::Info("HttpEventQueue: batch of {0} too large (413); retrying with {1}", count, batch_limit_);
      return true;
    case Outcome::Refused:
      rejected_ += count;
      LogW::Warning(
          "HttpEventQueue: the collector refused a batch of {0} event(s) (status {1}); it is dropped, {2} "
          "refused so far",
          count, response.status, rejected_);
      RemoveThrough(last_seq);
      return true;
    case Outcome::Retry:
      // Counted before StartBackoff, which takes its exponent from failures_ - 1.
      ++failures_;
      StartBackoff();
      LogW::Warning("HttpEventQueue: sending {0} event(s) failed ({1}); retry in {2:.1f} s", count,
                    response.ok() ? LogW::Format("status {0}", response.status) : response.error,
                    backoff_left_);
      return false;
  }
  return false;
}

void HttpEventQueue::RemoveThrough(uint64_t last_seq) {
  const std::size_t before = queue_.size();
  // Sequence numbers rise from front to back, so the loop can stop at the first newer event. If
  // the batch was already dropped for space, nothing is removed and the file is not rewritten.
  while (!queue_.empty() && queue_.front().seq <= last_seq) { queue_.pop_front(); }
  if (queue_.size() != before) { Rewrite(); }
}

// Doubles the wait with each failure in a row. With a first wait of 2 s and a maximum of 60 s the
// base goes 2, 4, 8, 16, 32, 60. Jitter comes after the cap, so that last wait lies between 30 and
// 90 s.
void HttpEventQueue::StartBackoff() {
  const double base = std::min(options_.backoff_max_seconds,
                               options_.backoff_first_seconds * std::pow(2.0, std::min(failures_ - 1, 30)));
  // Jitter of +-50 % spreads the retries of many clients after an outage.
  std::uniform_real_distribution<double> jitter(0.5, 1.5);
  backoff_left_ = base * jitter(jitter_);
}

// [SECTION] quit

void HttpEventQueue::OnApplicationQuit() {
  client_->Shutdown();  // an answer in flight would come too late; its events are still queued
  in_flight_ = false;
  if (options_.url.empty() || queue_.empty()) { return; }
  // The budget covers all batches together, on a clock that system time changes do not move.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(options_.quit_budget_seconds);
  while (!queue_.empty()) {
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0.05) { break; }
    const std::size_t count = std::min(batch_limit_, queue_.size());
    const uint64_t last_seq = queue_[count - 1].seq;
    eng::HttpRequest request;
    request.method = "POST";
    request.url = options_.url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = BatchBody(count);
    // A request gets at most what is left: with a budget of 2 s, a first batch taking 1.5 s leaves
    // 0.5 s for the next. A running backoff is not waited for here.
    request.timeout_seconds = std::min(left, options_.request_timeout_seconds);
    request.connect_timeout_seconds = request.timeout_seconds;
    request.max_body_bytes = 1 << 20;
    const eng::HttpResponse response = eng::HttpClient::SendBlocking(request);
    // Apply also returns false after a success that empties the queue, so the outcome is checked
    // as well. Only Retry stops the loop early; what remains is still in the file.
    if (!Apply(Classify(response), response, last_seq, count) && Classify(response) == Outcome::Retry) {
      break;
    }
  }
  if (!queue_.empty()) { LogW::Info("HttpEventQueue: {0} event(s) wait for the next run", queue_.size()); }
}

}  // namespace game
