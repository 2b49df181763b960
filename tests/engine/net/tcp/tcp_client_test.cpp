// The TCP client against real sockets on 127.0.0.1: the development server, a refused port
// and a listener whose backlog is full (a connect there hangs until its time limit).
#include "engine/net/tcp_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/devserver/dev_server.h"

namespace eng {
namespace {

using devserver::DevServer;
using devserver::EncodeFrame;

// Collects what the read handler sees, for the test thread to wait on.
struct Reads {
  // Held by the handler while it writes bytes, ended and error, and by WaitUntil while its
  // predicate reads them.
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<uint8_t> bytes;
  bool ended = false;
  std::string error;

  TcpClient::ReadHandler Handler() {
    return [this](std::span<const uint8_t> b, const std::string& e) {
      std::lock_guard lock(mutex);
      // An empty span marks the end of reading; the text with it is the reason, and stays empty
      // when the peer closed normally.
      if (b.empty()) {
        ended = true;
        error = e;
      }
      bytes.insert(bytes.end(), b.begin(), b.end());
      cv.notify_all();
    };
  }
  template <class Pred>
  bool WaitUntil(Pred pred) {
    // wait_for runs pred with the mutex held, so a predicate may read the fields without locking.
    // After 10 s it gives pred's last value, so a stuck test fails instead of hanging.
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(10), pred);
  }
};

using devserver::HungListener;
using devserver::RefusedPort;

TEST(TcpClient, ConnectsReadsAndWritesWholeMessagesInOrder) {
  DevServer server;
  TcpClient client;
  std::string error;
  ASSERT_EQ(client.Connect("127.0.0.1", server.port(), &error), TcpConnectResult::Connected) << error;
  EXPECT_TRUE(client.IsConnected());
  EXPECT_GE(client.ReceiveBufferSize(), 8192);
  Reads reads;
  client.StartReading(8192, reads.Handler());

  // Two threads queue 200 echo requests each; every request is written whole, so the server
  // reads 400 intact frames and the echoes add up to exactly the bytes sent.
  constexpr int kPerThread = 200;
  // Fills each body with one byte value per thread, so a body that mixes both threads' data can be
  // recognised later.
  const auto sender = [&client](uint8_t tag) {
    for (int i = 0; i < kPerThread; ++i) {
      client.Write(EncodeFrame(devserver::kIdEcho, std::vector<uint8_t>(700, tag)));
    }
  };
  std::thread a(sender, uint8_t{0xAA});
  std::thread b(sender, uint8_t{0xBB});
  a.join();
  b.join();
  // Each echo counts 6 bytes beyond its 700-byte body: 400 × 706 = 282,400 bytes.
  const std::size_t expected = 2 * kPerThread * (6 + 700);
  ASSERT_TRUE(reads.WaitUntil([&] { return reads.bytes.size() >= expected; }));
  // The wait ends at this many bytes or more; equality also rules out a surplus that has already
  // arrived.
  EXPECT_EQ(reads.bytes.size(), expected);
  const auto received = server.Received();
  ASSERT_EQ(received.size(), 2u * kPerThread);
  for (const auto& [id, body] : received) {
    ASSERT_EQ(id, devserver::kIdEcho);
    ASSERT_EQ(body.size(), 700u);
    // All 700 bytes must equal the first one; a single 0xBB in a 0xAA body gives 699.
    EXPECT_EQ(std::count(body.begin(), body.end(), body[0]), 700) << "two messages interleaved";
  }
}

TEST(TcpClient, ConnectFailuresNameTheTarget) {
  struct Case {
    const char* name;
    std::string host;
    int port;
    TcpConnectResult result;
    std::string error_part;
  };
  const int refused = RefusedPort();
  // The refused port is looked up once, so that the call and the expected text use the same
  // number. Port 70000 is above 65535, the largest a TCP port can be.
  const Case cases[] = {
      {"refused", "127.0.0.1", refused, TcpConnectResult::Failed, "127.0.0.1:" + std::to_string(refused)},
      {"port zero", "127.0.0.1", 0, TcpConnectResult::Failed, "port 0"},
      {"port too large", "127.0.0.1", 70000, TcpConnectResult::Failed, "port 70000"},
  };
  for (const Case& c : cases) {
    TcpClient client;
    std::string error;
    EXPECT_EQ(client.Connect(c.host, c.port, &error), c.result) << c.name;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
    EXPECT_FALSE(client.IsConnected()) << c.name;
  }
}

TEST(TcpClient, AHungConnectTimesOutOrEndsOnClose) {
  HungListener hung;
  {
    TcpClientOptions options;
    // Must agree with the "300 ms" looked for in the error text below.
    options.connect_timeout_ms = 300;
    TcpClient client(options);
    std::string error;
    EXPECT_EQ(client.Connect("127.0.0.1", hung.port(), &error), TcpConnectResult::TimedOut);
    EXPECT_NE(error.find("300 ms"), std::string::npos) << error;
  }
  {
    // Close from another thread ends the wait long before the default limit.
    TcpClient client;
    // Waits 100 ms so that Connect is normally already blocked. Should Close run first, Connect
    // still has to return Closed, as the second call below checks.
    std::thread closer([&client] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      client.Close();
    });
    std::string error;
    EXPECT_EQ(client.Connect("127.0.0.1", hung.port(), &error), TcpConnectResult::Closed);
    // The thread holds a reference to client, so it is joined before client leaves its scope.
    closer.join();
    // A closed client stays closed.
    EXPECT_EQ(client.Connect("127.0.0.1", hung.port(), &error), TcpConnectResult::Closed);
  }
}

TEST(TcpClient, PeerCloseEndsTheReadLoopAndCloseStopsHandlers) {
  std::vector<devserver::Step> script;
  std::string error;
  // The server sends five bytes and then closes, which gives the client both data and an end.
  ASSERT_TRUE(devserver::ParseScript("raw 0102030405\nclose\n", &script, &error)) << error;
  DevServer server(0, script);
  TcpClient client;
  ASSERT_EQ(client.Connect("127.0.0.1", server.port(), &error), TcpConnectResult::Connected) << error;
  Reads reads;
  client.StartReading(8192, reads.Handler());
  // Waits for the end and not for a byte count, so bytes is complete when it is compared.
  ASSERT_TRUE(reads.WaitUntil([&] { return reads.ended; }));
  EXPECT_EQ(reads.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(reads.error, "");
  EXPECT_FALSE(client.IsConnected());
  // Writes after the end are dropped, not queued forever.
  client.Write(EncodeFrame(1, {1}));
  client.Close();
  client.Close();
}

TEST(DevServerScript, BadLinesAreNamedByNumber) {
  struct Case {
    const char* text;
    const char* error_part;
  };
  const Case cases[] = {
      {"frame 1 zz", "line 1: frame body \"zz\" is not hex"},
      {"\n\nframe", "line 3: frame takes an id"},
      {"raw abc", "line 1: raw takes hex bytes"},
      {"split x", "line 1: split offset \"x\""},
      {"stall -1", "line 1: stall takes milliseconds"},
      {"close now", "line 1: close takes no arguments"},
      {"# fine\nexplode", "line 2: unknown step \"explode\""},
      {"oversize 99999999999", "line 1: oversize takes"},
  };
  for (const Case& c : cases) {
    std::vector<devserver::Step> steps;
    std::string error;
    EXPECT_FALSE(devserver::ParseScript(c.text, &steps, &error)) << c.text;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.text << " -> " << error;
  }
  std::vector<devserver::Step> steps;
  std::string error;
  ASSERT_TRUE(
      devserver::ParseScript("frame -2 # empty body\nraw 00 01\nsplit 3 7\noversize\nwait\n", &steps, &error))
      << error;
  // One step for each script line; the comment after "frame -2" is dropped.
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].id, -2);
  // oversize without a number takes the largest signed 32-bit value.
  EXPECT_EQ(steps[3].value, 0x7FFFFFFF);
}

}  // namespace
}  // namespace eng
