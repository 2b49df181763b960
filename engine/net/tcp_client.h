// One TCP client connection for the engine: connect with a time limit, reads on the process's
// network I/O thread, writes copied into a queue with one write in flight. The transport knows
// nothing of framing: callers get the bytes of each completed read. Asio stays inside
// tcp_client.cpp; this header is cheap to include.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace eng {

struct TcpClientOptions {
  int connect_timeout_ms = 4000;
  // Limits of blocking socket calls (SO_SNDTIMEO / SO_RCVTIMEO). The client's own reads and
  // writes are asynchronous, so these never close an idle connection.
  int send_timeout_ms = 1000;
  int receive_timeout_ms = 1000;
  // SO_RCVBUF, set before connecting (the kernel may round it up); 0: the system's default.
  int receive_buffer_bytes = 8192;
  bool no_delay = true;  // Nagle's algorithm off
};

enum class TcpConnectResult {
  Connected,
  TimedOut,  // not connected within connect_timeout_ms
  Failed,    // not resolved, refused, unreachable, a bad port: see the error text
  Closed,    // Close() was called before or while connecting
};

class TcpClient {
 public:
  // Called on the I/O thread for each completed read: `bytes` is what arrived (valid for the
  // call only). Empty bytes with an empty error: the peer closed the connection. A non-empty
  // error: the read failed. After either, no more reads are started.
  using ReadHandler = std::function<void(std::span<const uint8_t> bytes, const std::string& error)>;
  // Called on the I/O thread when a queued write fails; the messages still queued are dropped.
  using WriteErrorHandler = std::function<void(const std::string& error)>;

  explicit TcpClient(TcpClientOptions options = {});
  // Closes the connection (see Close).
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Blocks the calling thread (any thread except the I/O thread) until the connection is up,
  // has failed, the time limit ran out, or Close() was called. Once per client. `error` gets
  // a text naming the host, the port and the cause when the result is not Connected.
  TcpConnectResult Connect(const std::string& host, int port, std::string* error);
  // True from a successful Connect until Close or a failed read.
  bool IsConnected() const;
  // The receive buffer size the socket reports (0 before connecting).
  int ReceiveBufferSize() const;

  // Starts the read loop: reads of up to max_read bytes, one outstanding at a time; the next
  // read starts when the handler returns. Call once, after a successful Connect.
  void StartReading(std::size_t max_read, ReadHandler on_read);
  // Copies the bytes into the send queue; they are written after every message queued before
  // them, whole, so two messages never interleave. Dropped when not connected.
  void Write(std::span<const uint8_t> bytes);
  void SetWriteErrorHandler(WriteErrorHandler on_error);

  // Closes the socket and stops a Connect in progress. From any thread, also from inside a
  // handler. Once it returns, no handler of this client runs any more (except the one that
  // called Close, which finishes). Repeated calls do nothing.
  void Close();

  // True on the network I/O thread (the thread that runs every handler).
  static bool OnIoThread();
  // Returns once every handler that was running on the I/O thread when it was called has
  // returned (nothing to wait for on the I/O thread itself). An owner of handlers calls it
  // before it goes away, in case a handler that closed its own client is still unwinding.
  static void WaitForHandlers();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace eng
