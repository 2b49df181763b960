// 100,000 small frames (4-byte bodies) pushed by the development server over loopback: the
// socket client cutting and queueing them, beside a plain blocking read loop that walks the
// same bytes' headers without copying anything. Both report frames per second and heap
// allocations per frame (every thread of the process counts, the server's included).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "client/core/singleton.h"
#include "client/net/socket_manager.h"
#include "engine/log/log.h"
#include "tools/devserver/dev_server.h"

// Counting replacements of the global allocation functions (g++ cannot see that the matching
// delete below pairs with this new, hence the pragma).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) { return p; }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr uint32_t kFrames = 100'000;

std::vector<uint8_t> BurstRequest() {
  return devserver::EncodeFrame(devserver::kIdBurst,
                                {static_cast<uint8_t>(kFrames >> 24), static_cast<uint8_t>(kFrames >> 16),
                                 static_cast<uint8_t>(kFrames >> 8), static_cast<uint8_t>(kFrames)});
}

void Report(benchmark::State& state, long long allocations) {
  state.counters["frames_per_s"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["allocs_per_frame"] = benchmark::Counter(
      static_cast<double>(allocations) / (static_cast<double>(kFrames) * state.iterations()));
}

// Arg: SO_RCVBUF of the client's socket; 0 leaves the system's default.
void BM_PlainReadLoop(benchmark::State& state) {
  devserver::DevServer server;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (const int rcvbuf = static_cast<int>(state.range(0)); rcvbuf > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(server.port()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    state.SkipWithError("cannot connect to the development server");
    return;
  }
  const std::vector<uint8_t> request = BurstRequest();
  std::vector<uint8_t> buf(8192);
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = g_allocations.load();
    ::send(fd, request.data(), request.size(), 0);
    // Walk the frame headers across reads: the same bytes, nothing copied or queued.
    std::size_t frames = 0;
    std::size_t skip = 0;  // bytes until the next header starts
    uint8_t header[6];
    std::size_t have = 0;
    while (frames < kFrames) {
      const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
      if (n <= 0) { break; }
      for (ssize_t i = 0; i < n;) {
        if (skip > 0) {
          const std::size_t take = std::min<std::size_t>(skip, static_cast<std::size_t>(n - i));
          skip -= take;
          i += static_cast<ssize_t>(take);
          continue;
        }
        header[have++] = buf[static_cast<std::size_t>(i++)];
        if (have == 6) {
          const uint32_t length = (uint32_t{header[0]} << 24) | (uint32_t{header[1]} << 16) |
                                  (uint32_t{header[2]} << 8) | header[3];
          skip = length - 2;
          have = 0;
          ++frames;
        }
      }
    }
    allocations += g_allocations.load() - before;
    benchmark::DoNotOptimize(frames);
  }
  ::close(fd);
  Report(state, allocations);
}
// The system's receive buffer, and the 8192 bytes the client asks for (set before connecting).
BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(0)->Arg(8192);

void BM_SocketClientCutsAndQueues(benchmark::State& state) {
  eng::log::SetConsoleEnabled(false);
  eng::log::SetLevel(eng::log::Level::Off);
  devserver::DevServer server;
  game::SocketManager* sm = game::SocketManager::inst();
  const std::vector<uint8_t> request = BurstRequest();
  long long allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh connection each round: its connecting thread empties the queue, then queues
    // Connected, so exactly one item means the new connection is up.
    sm->Connect("127.0.0.1", server.port());
    while (sm->MsgCount() != 1) { std::this_thread::yield(); }
    state.ResumeTiming();
    const long long before = g_allocations.load();
    sm->SendMessage(request);
    while (sm->MsgCount() < kFrames + 1) { std::this_thread::sleep_for(std::chrono::microseconds(200)); }
    allocations += g_allocations.load() - before;
  }
  sm->Disconnect(nullptr);
  game::SingletonRegistry::DestroyAll();
  Report(state, allocations);
}
BENCHMARK(BM_SocketClientCutsAndQueues)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
