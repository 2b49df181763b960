// One TCP connection to the game server: connects with a time limit on the caller's (the
// connecting) thread, reads on the network I/O thread, cuts the byte stream into frames
// (4-byte big-endian length of id + body, 2-byte big-endian id, body) and hands every frame
// and every change of connection state to its handler. Sends go out as given.
//
// Each connection attempt has a number; Close and a new attempt retire the old number, and
// whatever a retired attempt still produces is dropped, so a stopped connect or an old
// connection never reports after its successor started.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "client/net/frame_cutter.h"
#include "client/net/i_socket_handler.h"
#include "client/net/socket_data.h"

namespace eng {
class TcpClient;
}

namespace game {

class QvSocket {
 public:
  static constexpr int MAX_READ = 8192;
  static constexpr int TIMEOUT_CONNECT = 4000;  // milliseconds
  // Largest accepted length field, unless the settings store says otherwise (net.frame_cap_bytes).
  static constexpr int64_t kDefaultFrameCap = int64_t{16} << 20;

  explicit QvSocket(ISocketHandler* handler);
  // Closes without an event.
  ~QvSocket();
  QvSocket(const QvSocket&) = delete;
  QvSocket& operator=(const QvSocket&) = delete;

  // Retires the current attempt and returns the number of a new one (main thread, before the
  // connecting thread starts).
  uint64_t BeginAttempt();
  // Connects attempt `attempt` to host:port, blocking the calling thread until it is up, has
  // failed or timed out (ConnectError) or was closed (no event). Not on the I/O thread.
  void Connect(const std::string& host, int port, uint64_t attempt);
  // A new attempt, connected at once on the calling thread.
  void Connect(const std::string& host, int port) { Connect(host, port, BeginAttempt()); }

  // Sends the bytes as given. Dropped silently after a Disconnect or ConnectError; without a
  // connection: an error log and Close(Disconnect).
  void WriteMessage(std::span<const uint8_t> message);
  void SendMessage(std::span<const uint8_t> buffer) { WriteMessage(buffer); }

  // data null: close silently. Otherwise the status becomes data's and the handler gets it.
  // Retires the current attempt. Any thread.
  void Close(const SocketData* data);

  SocketStatus Status() const { return mSocketStatus_.load(); }

 private:
  void OnConnect(uint64_t attempt, const std::shared_ptr<eng::TcpClient>& client);
  void OnRead(uint64_t attempt, std::span<const uint8_t> bytes, const std::string& error);
  // Cuts what is buffered into frames; returns what is wrong with the stream, or "".
  std::string OnReceive(const uint8_t* bytes, std::size_t length, uint64_t attempt);
  void OnReceivedMessage(int32_t msgId, const uint8_t* ms, std::size_t msgLen, uint64_t attempt);
  // Passes data to the handler unless the attempt was retired.
  void Report(const SocketData& data, uint64_t attempt);
  // Close, only while `attempt` is current.
  void CloseAttempt(const SocketData* data, uint64_t attempt);
  void CloseLocked(const SocketData* data, std::unique_lock<std::recursive_mutex>& lock);

  std::shared_ptr<eng::TcpClient> tcpClient_;  // null after close; guarded by client_mutex_
  std::mutex client_mutex_;
  // Bytes received and not yet cut into frames (connecting thread, then the I/O thread).
  FrameCutter frames_;
  ISocketHandler* SocketHandler_;
  std::atomic<SocketStatus> mSocketStatus_{SocketStatus::Closed};
  uint32_t msgIndex_ = 0;

  // Held while an event is reported and while an attempt is retired, so no report of a retired
  // attempt can slip in. Recursive: a handler may close the connection while it is called.
  std::recursive_mutex report_mutex_;
  std::atomic<uint64_t> attempt_{0};
};

}  // namespace game
