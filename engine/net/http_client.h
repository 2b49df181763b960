// The engine's HTTP client: GET, HEAD, POST (raw or multipart), range requests that continue a
// partial file on disk, HTTPS with the peer's certificate always verified, time limits,
// progress and cancel. Transfers run on one worker thread; their completions are handed back
// on the thread that calls Pump (the engine's main thread, once per frame).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/frame_pump.h"
#include "engine/core/signal.h"

namespace eng {

class Engine;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

enum class HttpVersion { Default, Http1_0, Http1_1 };

// One part of a multipart/form-data body: a text field, or a file part when filename is set.
struct HttpPart {
  std::string name;
  std::string value;           // text fields
  std::string filename;        // file parts: the file name the server sees
  std::vector<uint8_t> bytes;  // file parts: the content
  std::string content_type;    // file parts; empty: application/octet-stream

  static HttpPart Text(std::string name, std::string value);
  static HttpPart File(std::string name, std::string filename, std::vector<uint8_t> bytes,
                       std::string content_type = {});
};

struct HttpRequest {
  std::string method = "GET";  // GET, HEAD, POST, or another token sent as is
  std::string url;             // http:// or https:// only
  HttpHeaders headers;
  std::string body;             // raw request body (bytes); ignored when parts is not empty
  std::vector<HttpPart> parts;  // non-empty: the body is multipart/form-data
  double timeout_seconds = 0;   // whole transfer; 0: no limit
  double connect_timeout_seconds = 15;
  // Fails when fewer than low_speed_bytes_per_second bytes a second move for this long; with
  // the default 1 byte a second, only a transfer that stops. 0: never.
  double stall_timeout_seconds = 60;
  // A peer that drips a byte now and then passes the default; downloads that may be large
  // (update files) set a real floor instead of an overall limit, so a slow link still completes
  // (kDownloadLowSpeedBytesPerSecond over kDownloadLowSpeedSeconds).
  int64_t low_speed_bytes_per_second = 1;
  // Asks for the bytes from this offset to the end ("Range: bytes=N-").
  std::optional<int64_t> range_from;
  // Non-empty: a 2xx body goes to this file instead of memory. Without range_from the file is
  // written anew. With range_from = N and a 206 answer for offset N, the file's first N bytes
  // are kept (it must hold at least N) and the body follows them; when the server ignores the
  // range and sends the whole file (200), the file is written anew from the start. Other
  // statuses leave the file untouched and keep their body in memory.
  std::filesystem::path output_file;
  // Non-empty: trust the certificates of this PEM file instead of the system's. Verification
  // of chain and host name is always on; there is no switch to turn it off.
  std::filesystem::path ca_file;
  HttpVersion version = HttpVersion::Default;
  int max_redirects = 5;                     // 0: redirects are not followed; http and https only
  size_t max_body_bytes = size_t{64} << 20;  // bodies kept in memory; larger ones fail
  // With output_file: the file may not grow past this many bytes (kept bytes of a resumed file
  // included). A longer body is cut there and the transfer fails. 0: no limit.
  int64_t max_file_bytes = 0;
};

// The low-speed floor for large downloads: below 1 KiB a second for 30 s the link is taken as
// dead and the download fails (and may be resumed), however long the whole file takes.
inline constexpr int64_t kDownloadLowSpeedBytesPerSecond = 1024;
inline constexpr double kDownloadLowSpeedSeconds = 30;

struct HttpResponse {
  int status = 0;             // 0 when no answer arrived
  HttpHeaders headers;        // of the final answer, after redirects
  std::vector<uint8_t> body;  // empty when the body went to output_file
  // Empty on success. An HTTP error status (404, 500) is a success with that status; errors
  // are failed transfers and bad requests, and name the method, the URL and the cause.
  std::string error;
  bool cancelled = false;
  int64_t bytes_received = 0;   // body bytes of this transfer, in memory or in the file
  int64_t content_length = -1;  // as announced by the server; -1 when it gave none
  bool resumed = false;         // a range request continued the output file (206)
  std::string effective_url;    // after redirects

  bool ok() const { return error.empty(); }
  // First header with this name (any letter case); empty when absent.
  std::string Header(std::string_view name) const;
  std::string Text() const { return {body.begin(), body.end()}; }
};

struct HttpProgress {
  int64_t received = 0;   // body bytes so far
  int64_t expected = -1;  // body length when known
  int64_t sent = 0;       // request body bytes sent
  int64_t send_total = 0;
  bool done = false;  // finished on the transfer thread; delivery may be pending
};

using HttpTransferId = uint64_t;

struct HttpBlockingOptions {
  // Called on the calling thread while the transfer runs.
  std::function<void(const HttpProgress&)> on_progress;
  // When it becomes true the transfer stops with cancelled set. Not owned.
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpClientOptions {
  int max_concurrent = 4;  // transfers running at once; the rest wait in order
};

class HttpClient {
 public:
  using Callback = std::function<void(const HttpResponse&)>;

  explicit HttpClient(HttpClientOptions options = {});
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  // Shutdown(): transfers are cancelled, callbacks not delivered yet are dropped.
  ~HttpClient();

  // The current engine's client, made on first use (an engine must exist). It lives on a kept
  // scene object "[HttpClient]", pumps from the engine's update signal and shuts down with
  // the engine. Main thread only; other threads use a client of their own or SendBlocking.
  static HttpClient& Current();

  // Starts a transfer. on_done runs inside a later Pump (with the engine: in a later frame,
  // on the main thread), exactly once, also for a bad request, a cancel or a failure. A
  // callback that throws is logged as an error and the other callbacks still run.
  HttpTransferId Send(HttpRequest request, Callback on_done);
  // Stops a transfer; its on_done still comes, with cancelled set. False when unknown or done.
  bool Cancel(HttpTransferId id);
  // Null once the callback has been delivered (or for an unknown id).
  std::optional<HttpProgress> Progress(HttpTransferId id) const;
  // Transfers sent and not delivered yet.
  size_t PendingCount() const;

  // Delivers finished transfers. Send, Cancel and Progress may be called from any thread;
  // callbacks run on the thread that calls Pump.
  void Pump();
  // Pumps from the engine's update signal until Disconnect. Disconnect, or destroy the client,
  // before its engine goes.
  void ConnectTo(Engine& engine);
  void Disconnect();
  // Cancels every transfer, joins the worker and drops undelivered callbacks. Later Sends
  // complete at once with an error.
  void Shutdown();

  // The whole transfer on the calling thread (tools, worker threads); never throws.
  static HttpResponse SendBlocking(const HttpRequest& request, const HttpBlockingOptions& options = {});

  struct Shared;  // one transfer's request and progress, shared with the worker (internal)

 private:
  struct Pending {
    std::shared_ptr<Shared> shared;
    Callback on_done;
    uint64_t sent_at_pump = 0;  // Pump count at Send; delivery waits for a later Pump
  };
  struct Finished {
    HttpTransferId id;
    HttpResponse response;
  };

  void StartWorkerLocked();
  void WorkerMain();
  void Wake();

  HttpClientOptions options_;
  mutable std::mutex mutex_;
  std::unordered_map<HttpTransferId, Pending> pending_;  // by id, until delivered
  std::vector<std::shared_ptr<Shared>> queue_;           // waiting for the worker
  std::vector<Finished> finished_;                       // waiting for Pump
  HttpTransferId next_id_ = 0;
  uint64_t pumps_ = 0;
  bool stopping_ = false;
  bool shut_down_ = false;
  void* multi_ = nullptr;  // the worker's transfer set
  std::thread worker_;
  FramePump pump_;  // Pump on the engine's update, while connected
};

}  // namespace eng
