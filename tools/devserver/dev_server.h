// A small game server for development and tests: listens on 127.0.0.1, reads client frames
// (4-byte big-endian length of id + body, 2-byte big-endian id, body) and answers id 1 (echo),
// id 2 (ping: its clock) and id 3 (burst: a 4-byte count, then that many frames). A script can
// make each new connection first send chosen bytes, split at chosen offsets, stall or close
// mid-frame, so the client's framing and failure paths meet real sockets. docs/net.md.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace devserver {

constexpr int16_t kIdEcho = 1;
constexpr int16_t kIdPing = 2;
constexpr int16_t kIdBurst = 3;
// Client frames longer than this close the connection; bursts larger than kMaxBurst are refused.
constexpr int64_t kMaxClientFrame = int64_t{16} << 20;
constexpr uint32_t kMaxBurst = 10'000'000;

// One script step, run in order on every new connection before it serves requests.
struct Step {
  enum class Kind {
    Frame,     // append a frame: id, body
    Raw,       // append raw bytes
    Oversize,  // append a frame header whose length field is `value` (no body follows)
    Flush,     // write what is appended, in one write
    Split,     // write what is appended in pieces cut at the byte offsets in `offsets`
    Stall,     // write what is appended, then wait `value` milliseconds
    Wait,      // write what is appended, then wait for one client frame and answer it
    Close,     // write what is appended, then close the connection
  };
  Kind kind = Kind::Flush;
  int16_t id = 0;
  std::vector<uint8_t> bytes;
  std::vector<std::size_t> offsets;
  int64_t value = 0;
};

// The frame bytes the server sends (and expects): length = 2 + body size, big-endian.
std::vector<uint8_t> EncodeFrame(int16_t id, const std::vector<uint8_t>& body);
// "0a0b" -> {10, 11}; spaces are ignored. False on an odd count or a non-hex character.
bool ParseHex(std::string_view text, std::vector<uint8_t>* out);

// Reads a script: one step a line (docs/net.md), '#' starts a comment. On a bad line returns
// false with `error` naming the line number and what is wrong.
bool ParseScript(std::string_view text, std::vector<Step>* steps, std::string* error);

class DevServer {
 public:
  using LogFn = std::function<void(const std::string&)>;

  // Listens on 127.0.0.1:port (0: a free port). Throws std::runtime_error naming the port when
  // it cannot listen.
  explicit DevServer(int port = 0, std::vector<Step> script = {}, LogFn log = {});
  // Stops accepting, closes every connection and joins its threads.
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  int port() const { return port_; }
  // Connections accepted so far.
  int Accepted() const { return accepted_; }
  // Connections that have ended (closed by either side).
  int Ended() const { return ended_; }
  // Every client frame received so far, in arrival order: (id, body).
  std::vector<std::pair<int16_t, std::vector<uint8_t>>> Received() const;

 private:
  void AcceptLoop();
  void Serve(int fd);
  void Log(const std::string& text) const;

  int listen_fd_ = -1;
  int port_ = 0;
  std::vector<Step> script_;
  LogFn log_;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::atomic<int> ended_{0};
  std::thread accept_thread_;
  mutable std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::vector<std::pair<int16_t, std::vector<uint8_t>>> received_;
};

// [SECTION] Helpers for tests and benchmarks

// A port on 127.0.0.1 nothing listens on (bound once, then released): connects are refused.
int RefusedPort();

// A listener on 127.0.0.1 that never accepts, its backlog filled: further SYNs are dropped,
// so a connect to it neither succeeds nor fails until the caller gives up.
class HungListener {
 public:
  HungListener();
  ~HungListener();
  HungListener(const HungListener&) = delete;
  HungListener& operator=(const HungListener&) = delete;
  int port() const { return port_; }

 private:
  int listen_ = -1;
  int port_ = 0;
  int fillers_[2] = {-1, -1};
};

}  // namespace devserver
