// The TCP client over standalone Asio. Every socket operation runs on one process-wide I/O
// thread (so the socket is never touched by two threads at once); other threads hand work to
// it with post and, for Connect and Close, wait for its answer. The connect time limit is a
// timer raced against the resolve and the connect: whichever finishes first settles it.
#include "engine/net/tcp_client.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/log/log.h"

namespace eng {

namespace {

// The network I/O thread: made on first use, stopped and joined when the process ends.
class IoService {
 public:
  // The function-local static is built by whichever caller comes first, and the language
  // guarantees that simultaneous first calls build it once.
  static IoService& Get() {
    static IoService service;
    return service;
  }
  // Answers without calling Get(), so asking does not itself start the thread.
  static bool Started() { return started_; }
  asio::io_context& io() { return io_; }
  // thread_id_ is written before Get() first returns, so before a handler can be posted that would
  // compare against it.
  bool OnThread() const { return std::this_thread::get_id() == thread_id_; }

  // stop() makes run() return even with operations outstanding. The join must come before the
  // members go, since the thread is still inside io_ until then.
  ~IoService() {
    work_.reset();
    io_.stop();
    if (thread_.joinable()) { thread_.join(); }
  }

 private:
  // The work guard keeps run() from returning while nothing is queued; without it the thread would
  // end before the first connection.
  IoService() : work_(asio::make_work_guard(io_)) {
    thread_ = std::thread([this] { Run(); });
    thread_id_ = thread_.get_id();
    started_ = true;
  }
  // An exception from a handler leaves run() but does not stop the context, so the loop can call
  // run() again without a restart. A normal return means the destructor stopped it.
  void Run() {
    for (;;) {
      try {
        io_.run();
        return;
      } catch (const std::exception& e) {
        // A handler that throws must not end the thread every connection relies on.
        log::Error(std::string("tcp: a network handler failed: ") + e.what());
      }
    }
  }

  // Declared first because work_ is built from it, and so destroyed after it.
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
  std::thread::id thread_id_;
  static inline std::atomic<bool> started_{false};
};

// Splits milliseconds into the two timeval fields: 1500 gives tv_sec 1 and tv_usec 500000. Zero
// means no time limit to the socket layer.
void SetTimeout(asio::ip::tcp::socket& socket, int option, int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  ::setsockopt(socket.native_handle(), SOL_SOCKET, option, &tv, sizeof(tv));
}

std::string Where(const std::string& host, int port) { return host + ":" + std::to_string(port); }

}  // namespace

// Each asynchronous handler captures a shared_ptr to this, so the state outlives its TcpClient
// until the last cancelled handler has run. Fields fall into three groups: those under mutex,
// those under write_mutex, and those left to the I/O thread without a lock.
struct TcpClient::State : std::enable_shared_from_this<State> {
  explicit State(TcpClientOptions o)
      : options(o),
        socket(IoService::Get().io()),
        resolver(IoService::Get().io()),
        timer(IoService::Get().io()) {}

  TcpClientOptions options;
  asio::ip::tcp::socket socket;
  asio::ip::tcp::resolver resolver;
  asio::steady_timer timer;

  // The connect hand-shake with the calling thread.
  std::mutex mutex;
  std::condition_variable cv;
  // Guarded by mutex. Moves from Idle to Connecting to Done, or straight to Done for a bad port,
  // and does not go back. Whoever moves it out of Connecting decides the result.
  enum class Phase { Idle, Connecting, Done } phase = Phase::Idle;
  TcpConnectResult result = TcpConnectResult::Failed;
  std::string error;
  bool closed = false;

  std::atomic<bool> connected{false};
  std::atomic<int> receive_buffer{0};

  // I/O thread only.
  bool io_closed = false;
  // Set by the first outcome of the race; timer, resolve and connect handlers that arrive later
  // see it and return.
  bool connect_settled = false;
  std::vector<asio::ip::tcp::resolver::results_type::value_type> endpoints;
  std::vector<uint8_t> read_buffer;
  ReadHandler on_read;

  // The send queue: the front message is the one being written.
  std::mutex write_mutex;
  std::deque<std::vector<uint8_t>> writes;
  // True from the Write that posts DoWrite until the queue drains, fails or is closed. It keeps a
  // second write chain from starting.
  bool writing = false;
  WriteErrorHandler on_write_error;

  // Runs on the I/O thread and wakes Connect. If Close has already set Done, its result stands and
  // connected remains false, even when the connect itself succeeded.
  void Settle(TcpConnectResult r, std::string text) {
    connect_settled = true;
    std::lock_guard lock(mutex);
    if (phase == Phase::Done) { return; }
    phase = Phase::Done;
    result = r;
    error = std::move(text);
    // Set before the waiter can wake, so IsConnected is already true when Connect returns
    // Connected.
    if (r == TcpConnectResult::Connected) { connected = true; }
    cv.notify_all();
  }

  void ApplyOptions() {
    std::error_code ec;
    socket.set_option(asio::ip::tcp::no_delay(options.no_delay), ec);
    if (options.receive_buffer_bytes > 0) {
      socket.set_option(asio::socket_base::receive_buffer_size(options.receive_buffer_bytes), ec);
    }
    SetTimeout(socket, SO_SNDTIMEO, options.send_timeout_ms);
    SetTimeout(socket, SO_RCVTIMEO, options.receive_timeout_ms);
  }

  void ReadBackOptions() {
    std::error_code ec;
    asio::socket_base::receive_buffer_size size;
    socket.get_option(size, ec);
    receive_buffer = ec ? 0 : size.value();
  }

  // The timer starts before the resolve, so one limit covers the lookup and all the addresses
  // together: with 4000 ms, a lookup of 1500 ms leaves 2500 ms for connecting.
  void BeginConnect(const std::string& host, int port) {
    if (io_closed) { return; }
    auto self = shared_from_this();
    timer.expires_after(std::chrono::milliseconds(options.connect_timeout_ms));
    timer.async_wait([self, host, port](const std::error_code& ec) {
      // Cancelling sets ec, but a timer that had already expired when cancelled still arrives
      // without an error; connect_settled catches that case.
      if (ec || self->io_closed || self->connect_settled) { return; }
      self->Settle(TcpConnectResult::TimedOut, "connecting to " + Where(host, port) + " took longer than " +
                                                   std::to_string(self->options.connect_timeout_ms) + " ms");
      // Aborts the resolve or connect still outstanding; its handler then returns at the io_closed
      // check.
      self->CloseOnIo();
    });
    resolver.async_resolve(
        host, std::to_string(port),
        [self, host, port](const std::error_code& ec, const asio::ip::tcp::resolver::results_type& results) {
          if (self->io_closed || self->connect_settled) { return; }
          if (ec) {
            self->timer.cancel();
            self->Settle(TcpConnectResult::Failed,
                         "cannot resolve " + Where(host, port) + ": " + ec.message());
            return;
          }
          self->endpoints.assign(results.begin(), results.end());
          // With an empty address list, index 0 is already past the end, so this text becomes the
          // reported cause.
          self->ConnectNext(0, host, port, "no address found");
        });
  }

  // Tries the resolved addresses in order. The options are set on the fresh socket before its
  // connect, so the receive buffer is part of the window the hand-shake announces (set later,
  // a buffer below the segment size stalls the sender on loopback).
  void ConnectNext(std::size_t index, const std::string& host, int port, const std::string& last_error) {
    // Only the last cause is reported: with two addresses that both fail, index 2 ends the chain
    // with the second one's message.
    if (index >= endpoints.size()) {
      timer.cancel();
      Settle(TcpConnectResult::Failed, "cannot connect to " + Where(host, port) + ": " + last_error);
      return;
    }
    std::error_code ec;
    // Each attempt needs a new socket, as the next address may be of another family (IPv6, then
    // IPv4).
    socket.close(ec);
    const asio::ip::tcp::endpoint endpoint = endpoints[index].endpoint();
    socket.open(endpoint.protocol(), ec);
    if (ec) {
      ConnectNext(index + 1, host, port, ec.message());
      return;
    }
    ApplyOptions();
    auto self = shared_from_this();
    socket.async_connect(endpoint, [self, index, host, port](const std::error_code& cec) {
      // Closing the socket also completes this handler, with an error. Without the check,
      // ConnectNext would open a new socket after the close.
      if (self->io_closed || self->connect_settled) { return; }
      if (cec) {
        self->ConnectNext(index + 1, host, port, cec.message());
        return;
      }
      self->timer.cancel();
      // Done before Settle, so ReceiveBufferSize is filled in by the time Connect returns.
      self->ReadBackOptions();
      self->Settle(TcpConnectResult::Connected, {});
    });
  }

  // I/O thread only, and may run more than once. io_closed makes the handlers aborted here return
  // early. The socket is closed before the queue is cleared because a write in flight still points
  // into the front message.
  void CloseOnIo() {
    io_closed = true;
    connected = false;
    std::error_code ec;
    timer.cancel();
    resolver.cancel();
    socket.close(ec);
    std::lock_guard lock(write_mutex);
    writes.clear();
    writing = false;
  }

  void DoRead() {
    if (io_closed) { return; }
    auto self = shared_from_this();
    socket.async_read_some(asio::buffer(read_buffer), [self](const std::error_code& ec, std::size_t n) {
      if (self->io_closed) { return; }
      // The peer's orderly close is reported as empty bytes with an empty error, which tells it
      // apart from a failed read.
      if (ec == asio::error::eof || (!ec && n == 0)) {
        self->connected = false;
        self->on_read({}, {});
        return;
      }
      if (ec) {
        self->connected = false;
        self->on_read({}, ec.message());
        return;
      }
      self->on_read(std::span<const uint8_t>(self->read_buffer.data(), n), {});
      // If on_read closed the client, DoRead returns at its io_closed check and the loop ends.
      self->DoRead();
    });
  }

  void DoWrite() {
    std::unique_lock lock(write_mutex);
    // A Write that saw connected just before a close can still append after CloseOnIo cleared the
    // queue; its message is dropped here.
    if (io_closed || writes.empty()) {
      writes.clear();
      writing = false;
      return;
    }
    // References to the front stay valid while others are appended behind it.
    const std::vector<uint8_t>& front = writes.front();
    lock.unlock();
    auto self = shared_from_this();
    asio::async_write(socket, asio::buffer(front), [self](const std::error_code& ec, std::size_t) {
      std::unique_lock write_lock(self->write_mutex);
      // Must precede any use of the queue: CloseOnIo has emptied it, so size() - 1 would wrap
      // around and pop_front would have nothing to remove.
      if (self->io_closed) { return; }
      if (ec) {
        // The failed front message is not counted: with three in the queue, two are reported as
        // dropped.
        const std::size_t dropped = self->writes.size() - 1;
        self->writes.clear();
        self->writing = false;
        // Released before the callback, which may call Write or Close; both take this
        // non-recursive mutex.
        write_lock.unlock();
        if (self->on_write_error) {
          std::string text = ec.message();
          if (dropped > 0) { text += " (" + std::to_string(dropped) + " queued messages dropped)"; }
          self->on_write_error(text);
        }
        return;
      }
      self->writes.pop_front();
      if (self->writes.empty()) {
        self->writing = false;
        return;
      }
      write_lock.unlock();
      self->DoWrite();
    });
  }
};

TcpClient::TcpClient(TcpClientOptions options) : state_(std::make_shared<State>(options)) {}

TcpClient::~TcpClient() { Close(); }

bool TcpClient::OnIoThread() { return IoService::Get().OnThread(); }

// Handlers run one at a time, so the posted marker runs after the current one has returned.
// Waiting on the I/O thread itself would deadlock.
void TcpClient::WaitForHandlers() {
  if (!IoService::Started() || OnIoThread()) { return; }
  std::promise<void> done;
  asio::post(IoService::Get().io(), [&done] { done.set_value(); });
  done.get_future().wait();
}

TcpConnectResult TcpClient::Connect(const std::string& host, int port, std::string* error) {
  State& s = *state_;
  const auto fail = [&](TcpConnectResult r, std::string text) {
    if (error != nullptr) { *error = std::move(text); }
    return r;
  };
  {
    std::lock_guard lock(s.mutex);
    if (s.closed) {
      return fail(TcpConnectResult::Closed, "the connection to " + Where(host, port) + " was closed");
    }
    if (s.phase != State::Phase::Idle) {
      return fail(TcpConnectResult::Failed, "a client connects only once");
    }
    if (port < 1 || port > 65535) {
      // A bad port uses up the client's single attempt: a later Connect with a valid port is
      // refused as well.
      s.phase = State::Phase::Done;
      return fail(TcpConnectResult::Failed,
                  "port " + std::to_string(port) + " of " + host + " is not 1..65535");
    }
    s.phase = State::Phase::Connecting;
  }
  auto self = state_;
  asio::post(IoService::Get().io(), [self, host, port] { self->BeginConnect(host, port); });

  std::unique_lock lock(s.mutex);
  // The timer settles the wait; the extra second only guards against a stuck I/O thread.
  const auto limit = std::chrono::milliseconds(s.options.connect_timeout_ms + 1000);
  // The predicate covers spurious wakeups and a result that arrived before the wait began. With
  // the default 4000 ms the wait lasts at most 5000 ms.
  if (!s.cv.wait_for(lock, limit, [&] { return s.phase == State::Phase::Done; })) {
    // Close locks the same mutex, so it must be free first.
    lock.unlock();
    Close();
    return fail(TcpConnectResult::TimedOut, "connecting to " + Where(host, port) + " did not finish in time");
  }
  if (s.result != TcpConnectResult::Connected && error != nullptr) { *error = s.error; }
  return s.result;
}

bool TcpClient::IsConnected() const { return state_->connected; }

int TcpClient::ReceiveBufferSize() const { return state_->receive_buffer; }

void TcpClient::StartReading(std::size_t max_read, ReadHandler on_read) {
  auto self = state_;
  asio::post(IoService::Get().io(), [self, max_read, on_read = std::move(on_read)]() mutable {
    if (self->io_closed) { return; }
    // At least one byte: a read into an empty buffer completes at once with n == 0, which DoRead
    // would report as the peer closing.
    self->read_buffer.assign(max_read > 0 ? max_read : 1, 0);
    self->on_read = std::move(on_read);
    self->DoRead();
  });
}

void TcpClient::SetWriteErrorHandler(WriteErrorHandler on_error) {
  std::lock_guard lock(state_->write_mutex);
  state_->on_write_error = std::move(on_error);
}

void TcpClient::Write(std::span<const uint8_t> bytes) {
  if (!state_->connected) { return; }
  std::lock_guard lock(state_->write_mutex);
  state_->writes.emplace_back(bytes.begin(), bytes.end());
  // The running chain picks the message up: of three quick Writes, the first posts DoWrite and the
  // others may just append.
  if (state_->writing) { return; }
  state_->writing = true;
  auto self = state_;
  asio::post(IoService::Get().io(), [self] { self->DoWrite(); });
}

void TcpClient::Close() {
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    s.closed = true;
    // Wakes a blocked Connect at once with Closed, without waiting for the I/O thread.
    if (s.phase == State::Phase::Connecting) {
      s.phase = State::Phase::Done;
      s.result = TcpConnectResult::Closed;
      s.error = "the connection was closed while connecting";
      s.cv.notify_all();
    }
  }
  s.connected = false;
  // Inside a handler the close runs directly; posting it and waiting would block the very thread
  // that has to run it.
  if (OnIoThread()) {
    s.CloseOnIo();
    return;
  }
  // Wait for the I/O thread: once it has run the close, no handler of ours runs again.
  std::promise<void> done;
  auto self = state_;
  asio::post(IoService::Get().io(), [self, &done] {
    self->CloseOnIo();
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace eng
