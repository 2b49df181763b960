// The development game server: plain POSIX sockets, one thread to accept and one per
// connection. Every blocking wait polls in short slices, so stopping never hangs on a client.
#include "tools/devserver/dev_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace devserver {

namespace {

// Replays a parsed script on each accepted socket, then answers the client's framed requests until
// either side ends the connection. ParseScript turns text into steps. Serve collects the bytes
// those steps produce in one buffer until a writing step sends them, and cuts whole client frames
// out of another. The connection threads read the script without a lock because it does not change
// after construction. They share the stop flag and the counters as atomics, and the list of
// received frames under mutex_. The helpers at the end make ports on which a connect is refused or
// hangs.
constexpr int kPollSliceMs = 50;
// Four bytes of length plus two of id. The length field counts the id but not itself, so a frame
// takes 4 + length bytes.
constexpr std::size_t kHeader = 6;

// Highest byte first: 0x01020304 is appended as 01 02 03 04. The shift is signed so that the loop
// can end by going below zero.
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) { out.push_back(static_cast<uint8_t>(v >> shift)); }
}
void PutBe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
// Needs four readable bytes at p. Each byte is widened to unsigned before its shift, because a
// first byte of 0x80 or more would otherwise reach the sign bit of an int.
uint32_t GetBe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The returned views point into line's text, which must outlive them. Runs of blanks give no empty
// words, and '\r' counts as a blank, so scripts with CRLF line ends parse the same.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) { ++i; }
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') { ++j; }
    if (j > i) { words.push_back(line.substr(i, j - i)); }
    i = j;
  }
  return words;
}

// The whole text must be a number that fits T: for an int16_t, "40000", "12x" and an empty text
// all fail. After "12x" *out already holds 12, so callers use it only on success.
template <class T>
bool ParseNumber(std::string_view text, T* out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

// One client connection: waits in slices so a stop request is seen within kPollSliceMs.
class Connection {
 public:
  Connection(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}
  ~Connection() { ::close(fd_); }

  bool closed() const { return closed_; }
  // Shuts the socket down at most once. The descriptor itself stays open until the destructor, so
  // its number cannot be reused while this object still holds it.
  void Close() {
    if (!closed_) { ::shutdown(fd_, SHUT_RDWR); }
    closed_ = true;
  }

  // Loops because send may take only part of the data: if 60 of 100 bytes go, data moves on by 60
  // and n drops to 40. A stop request while waiting returns false with the rest unsent.
  bool WriteAll(const uint8_t* data, std::size_t n) {
    while (n > 0 && !closed_) {
      if (!WaitFor(POLLOUT)) { return false; }
      // Without MSG_NOSIGNAL, writing to a connection the peer has closed raises SIGPIPE, which by
      // default ends the process. With it the failure comes back as an error code.
      const ssize_t w = ::send(fd_, data, n, MSG_NOSIGNAL);
      if (w < 0) {
        if (errno == EINTR || errno == EAGAIN) { continue; }
        closed_ = true;
        return false;
      }
      data += w;
      n -= static_cast<std::size_t>(w);
    }
    return !closed_;
  }
  bool WriteAll(const std::vector<uint8_t>& bytes) { return WriteAll(bytes.data(), bytes.size()); }

  // Appends what arrives to in; false when the peer closed, an error occurred or stop was asked.
  bool ReadSome(std::vector<uint8_t>& in) {
    if (closed_ || !WaitFor(POLLIN)) { return false; }
    uint8_t buf[8192];
    const ssize_t r = ::recv(fd_, buf, sizeof(buf), 0);
    if (r <= 0) {
      closed_ = true;
      return false;
    }
    in.insert(in.end(), buf, buf + r);
    return true;
  }

  // Sleeps in pieces of at most 10 ms so a stop request cuts a long stall short. False means stop
  // was asked, which callers treat like a failed write.
  bool Sleep(int64_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(ms, 10)));
    }
    return !stop_;
  }

 private:
  // True when poll reports anything, including a hang-up or socket error, which the send or recv
  // that follows then turns into a failure. A timeout or EINTR goes round again to look at stop_.
  bool WaitFor(short events) {
    while (!stop_ && !closed_) {
      pollfd p{fd_, events, 0};
      const int r = ::poll(&p, 1, kPollSliceMs);
      if (r > 0) { return true; }
      if (r < 0 && errno != EINTR) {
        closed_ = true;
        return false;
      }
    }
    return false;
  }

  int fd_;
  // The server's own flag, held by reference; the server joins the connection threads before its
  // members go.
  const std::atomic<bool>& stop_;
  bool closed_ = false;
};

}  // namespace

// A 3-byte body gives length 5 and 9 bytes in all. A negative id goes out as its two's complement
// bits, so -2 becomes ff fe.
std::vector<uint8_t> EncodeFrame(int16_t id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out;
  out.reserve(kHeader + body.size());
  PutBe32(out, static_cast<uint32_t>(body.size() + 2));
  PutBe16(out, static_cast<uint16_t>(id));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Keeps the first digit of a pair in high until the second arrives: "0a" sets high to 0, then
// appends 0 * 16 + 10. An odd digit left in high makes the result false, and out then still holds
// the pairs decoded before it.
bool ParseHex(std::string_view text, std::vector<uint8_t>* out) {
  out->clear();
  int high = -1;
  for (char c : text) {
    if (c == ' ') { continue; }
    int v = -1;
    if (c >= '0' && c <= '9') { v = c - '0'; }
    if (c >= 'a' && c <= 'f') { v = c - 'a' + 10; }
    if (c >= 'A' && c <= 'F') { v = c - 'A' + 10; }
    if (v < 0) { return false; }
    if (high < 0) {
      high = v;
    } else {
      out->push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return high < 0;
}

// Stops at the first bad line, leaving the steps of earlier lines in *steps. Blank and
// comment-only lines yield no step but are counted, so the number in the error matches the file.
bool ParseScript(std::string_view text, std::vector<Step>* steps, std::string* error) {
  steps->clear();
  int line_no = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++line_no;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    const std::vector<std::string_view> w = Words(line);
    if (w.empty()) { continue; }
    const auto bad = [&](const std::string& what) {
      *error = "line " + std::to_string(line_no) + ": " + what;
      return false;
    };
    Step step;
    const std::string_view op = w[0];
    if (op == "frame") {
      step.kind = Step::Kind::Frame;
      if (w.size() < 2 || w.size() > 3 || !ParseNumber(w[1], &step.id)) {
        return bad("frame takes an id (-32768..32767) and an optional hex body");
      }
      if (w.size() == 3 && !ParseHex(w[2], &step.bytes)) {
        return bad("frame body \"" + std::string(w[2]) + "\" is not hex");
      }
    } else if (op == "raw") {
      step.kind = Step::Kind::Raw;
      // Hex may be spread over several words ("raw 0000 0002 fffe").
      std::string hex;
      for (std::size_t i = 1; i < w.size(); ++i) { hex += w[i]; }
      if (w.size() < 2 || !ParseHex(hex, &step.bytes)) { return bad("raw takes hex bytes"); }
    } else if (op == "oversize") {
      step.kind = Step::Kind::Oversize;
      step.value = 0x7FFFFFFF;
      // The value is parsed as 64 bits and then checked against the 32-bit range. Negative lengths
      // are allowed: -1 goes on the wire as ff ff ff ff.
      if (w.size() > 3 || (w.size() >= 2 && !ParseNumber(w[1], &step.value)) ||
          (w.size() == 3 && !ParseNumber(w[2], &step.id)) || step.value < INT32_MIN ||
          step.value > INT32_MAX) {
        return bad("oversize takes an optional 32-bit length and id");
      }
    } else if (op == "flush" || op == "wait" || op == "close") {
      if (w.size() != 1) { return bad(std::string(op) + " takes no arguments"); }
      step.kind = op == "flush" ? Step::Kind::Flush : op == "wait" ? Step::Kind::Wait : Step::Kind::Close;
    } else if (op == "split") {
      step.kind = Step::Kind::Split;
      if (w.size() < 2) { return bad("split takes one or more byte offsets"); }
      for (std::size_t i = 1; i < w.size(); ++i) {
        std::size_t offset = 0;
        if (!ParseNumber(w[i], &offset)) {
          return bad("split offset \"" + std::string(w[i]) + "\" is not a number");
        }
        step.offsets.push_back(offset);
      }
    } else if (op == "stall") {
      step.kind = Step::Kind::Stall;
      if (w.size() != 2 || !ParseNumber(w[1], &step.value) || step.value < 0) {
        return bad("stall takes milliseconds");
      }
    } else {
      return bad("unknown step \"" + std::string(op) + "\"");
    }
    steps->push_back(std::move(step));
  }
  return true;
}

DevServer::DevServer(int port, std::vector<Step> script, LogFn log)
    : script_(std::move(script)), log_(std::move(log)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listen_fd_ < 0) {
    throw std::runtime_error("devserver: cannot make a socket: " + std::string(std::strerror(errno)));
  }
  const int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (port < 0 || port > 65535 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    // Taken before close, which may overwrite errno.
    const std::string why = std::strerror(errno);
    ::close(listen_fd_);
    throw std::runtime_error("devserver: cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + why);
  }
  // With port 0 the system picks the port, so the real number has to be read back from the socket.
  socklen_t len = sizeof(addr);
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, since the loop uses the listening socket and the other members at once.
  accept_thread_ = std::thread([this] { AcceptLoop(); });
}

// The accept thread is joined first, so no connection can be added after the list is swapped out.
// The joins run without mutex_ because a connection thread may still need it to record a frame.
DevServer::~DevServer() {
  stop_ = true;
  if (accept_thread_.joinable()) { accept_thread_.join(); }
  ::close(listen_fd_);
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(connections_);
  }
  for (std::thread& t : threads) { t.join(); }
}

std::vector<std::pair<int16_t, std::vector<uint8_t>>> DevServer::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

// Called from connection threads with no lock held, so the callback must cope with several calls
// at once.
void DevServer::Log(const std::string& text) const {
  if (log_) { log_(text); }
}

// A poll timeout or a failed accept just leads back to the stop check. Threads of ended
// connections stay in connections_ until the destructor joins them.
void DevServer::AcceptLoop() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, kPollSliceMs) <= 0) { continue; }
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) { continue; }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    ++accepted_;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { Serve(fd); });
  }
}

void DevServer::Serve(int fd) {
  Connection conn(fd, stop_);
  std::vector<uint8_t> in;
  // Answers every complete client frame in `in`; false when the connection must close.
  const auto answer = [&](bool just_one) {
    std::size_t pos = 0;
    bool ok = true;
    while (ok && in.size() - pos >= kHeader) {
      // Read as signed, so ff ff ff ff is -1 and fails the lower bound instead of looking like a
      // huge length.
      const int64_t length = static_cast<int32_t>(GetBe32(&in[pos]));
      if (length < 2 || length > kMaxClientFrame) {
        Log("devserver: client frame length " + std::to_string(length) + " is not 2.." +
            std::to_string(kMaxClientFrame) + ": closing");
        ok = false;
        break;
      }
      // The frame is not complete yet: its bytes stay in the buffer and ok stays true, so the
      // caller reads more.
      if (in.size() - pos < 4 + static_cast<std::size_t>(length)) { break; }
      const auto id = static_cast<int16_t>((in[pos + 4] << 8) | in[pos + 5]);
      std::vector<uint8_t> body(
          in.begin() + static_cast<std::ptrdiff_t>(pos + kHeader),
          in.begin() + static_cast<std::ptrdiff_t>(pos + 4 + static_cast<std::size_t>(length)));
      pos += 4 + static_cast<std::size_t>(length);
      {
        // Recorded before the reply is written, so a client that has its answer also finds the
        // frame in Received(). The lock ends here and is not held during socket writes.
        std::lock_guard lock(mutex_);
        received_.emplace_back(id, body);
      }
      if (id == kIdEcho) {
        ok = conn.WriteAll(EncodeFrame(kIdEcho, body));
      } else if (id == kIdPing) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        std::vector<uint8_t> now;
        // The clock in milliseconds since the epoch, as eight big-endian bytes: high half, then
        // low half.
        PutBe32(now, static_cast<uint32_t>(static_cast<uint64_t>(ms) >> 32));
        PutBe32(now, static_cast<uint32_t>(ms));
        ok = conn.WriteAll(EncodeFrame(kIdPing, now));
      } else if (id == kIdBurst) {
        if (body.size() != 4 || GetBe32(body.data()) > kMaxBurst) {
          Log("devserver: burst takes a 4-byte count up to " + std::to_string(kMaxBurst) + "; ignored");
          continue;
        }
        const uint32_t count = GetBe32(body.data());
        // The whole burst in one buffer, so the server's own allocations do not scale with it.
        std::vector<uint8_t> out;
        // Each burst frame is 10 bytes: length 6, the 2-byte id and a 4-byte index counting from
        // 0.
        out.reserve(std::size_t{count} * 10);
        for (uint32_t i = 0; i < count; ++i) {
          PutBe32(out, 6);
          PutBe16(out, static_cast<uint16_t>(kIdBurst));
          PutBe32(out, i);
        }
        ok = conn.WriteAll(out);
      } else {
        Log("devserver: unknown client message id " + std::to_string(id) + " (" +
            std::to_string(body.size()) + " bytes); ignored");
      }
      if (just_one) { break; }
    }
    in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(pos));
    return ok;
  };

  std::vector<uint8_t> pending;
  const auto flush = [&] {
    const bool ok = conn.WriteAll(pending);
    pending.clear();
    return ok;
  };
  bool open = true;
  for (const Step& step : script_) {
    if (!open || stop_) { break; }
    switch (step.kind) {
      case Step::Kind::Frame: {
        const std::vector<uint8_t> f = EncodeFrame(step.id, step.bytes);
        pending.insert(pending.end(), f.begin(), f.end());
        break;
      }
      case Step::Kind::Raw:
        pending.insert(pending.end(), step.bytes.begin(), step.bytes.end());
        break;
      case Step::Kind::Oversize:
        PutBe32(pending, static_cast<uint32_t>(step.value));
        PutBe16(pending, static_cast<uint16_t>(step.id));
        break;
      case Step::Kind::Flush:
        open = flush();
        break;
      // Offsets count from the start of the pending bytes. With 10 pending and offsets 4, 4, 20,
      // bytes 0 to 3 go first, the second 4 is skipped, 20 is clamped to 10 and sends the rest,
      // and the last write has nothing left.
      case Step::Kind::Split: {
        std::size_t from = 0;
        for (std::size_t cut : step.offsets) {
          cut = std::min(cut, pending.size());
          if (cut <= from) { continue; }
          open = open && conn.WriteAll(pending.data() + from, cut - from);
          from = cut;
          // A pause, so each piece arrives in a read of its own.
          open = open && conn.Sleep(30);
        }
        open = open && conn.WriteAll(pending.data() + from, pending.size() - from);
        pending.clear();
        break;
      }
      case Step::Kind::Stall:
        open = flush() && conn.Sleep(step.value);
        break;
      case Step::Kind::Wait: {
        open = flush();
        bool got = false;
        while (open && !got) {
          // A frame already buffered counts; otherwise read until one is complete.
          const std::size_t before = in.size();
          open = answer(true);
          // A handled frame is removed from the buffer, so a changed size means one was taken. An
          // unchanged size with the connection still open means the frame is incomplete.
          got = in.size() != before;
          if (!got && open) { open = conn.ReadSome(in); }
        }
        break;
      }
      case Step::Kind::Close:
        flush();
        conn.Close();
        open = false;
        break;
    }
  }
  // Sends what the script appended without a writing step after it, so a script may end on a plain
  // frame.
  if (open) { open = flush(); }
  while (open && !stop_) {
    if (!conn.ReadSome(in)) { break; }
    open = answer(false);
  }
  conn.Close();
  ++ended_;
}

// [SECTION] Helpers for tests and benchmarks

namespace {
sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  return addr;
}
int BoundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof(addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}
}  // namespace

// Port 0 lets the system choose a free port. The socket never listens, and closing it releases the
// number.
int RefusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = Loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  const int port = BoundPort(fd);
  ::close(fd);
  return port;
}

HungListener::HungListener() {
  listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = Loopback(0);
  ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::listen(listen_, 0);
  port_ = BoundPort(listen_);
  addr = Loopback(port_);
  for (int& fd : fillers_) {
    // Non-blocking, so a connect that cannot complete returns at once instead of holding up the
    // constructor.
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  }
  // Lets the fillers' hand-shakes take the backlog before anyone else connects.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

HungListener::~HungListener() {
  // The fillers stay open until now because their connections are what occupy the backlog.
  for (int fd : fillers_) { ::close(fd); }
  ::close(listen_);
}

}  // namespace devserver
