// The socket client against the development server on 127.0.0.1: frames cut wherever reads
// split them, delivery pacing, failures turned into events, the frame and queue limits, and
// connections replaced or stopped without stale events. Delivery is driven by calling Update
// as the refresh registry would once per frame.
#include "client/net/socket_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/core/singleton.h"
#include "engine/platform/config_store.h"
#include "tests/support/log_capture.h"
#include "tools/devserver/dev_server.h"

namespace game {
namespace {

using devserver::DevServer;
using devserver::EncodeFrame;

// Exercises the manager from two sides: a development server talks to it over a real socket, or a
// test puts SocketData straight into its queue with HandleSocket. Connection events and frames
// share that queue, and neither reaches a handler or events_ until the test calls Update. Tests
// therefore wait on MsgCount first and then call Update or Drain, and their counts include the
// Connected event. Recorder keeps the frames, events_ the status changes and log_ the messages to
// be checked. The manager is a singleton fetched in SetUp and destroyed in TearDown, so handlers
// do not carry over between tests.
struct Recorder : INetHandler {
  explicit Recorder(std::vector<int32_t> ids) : ids_(std::move(ids)) {}
  void OnNetMessage(int32_t msgId, const std::vector<uint8_t>& msgBody) override {
    // Stores a copy of the body, so the record does not depend on how long the caller's buffer
    // lives.
    got.emplace_back(msgId, msgBody);
  }
  // RegistNetMessages called without an id list takes the ids from here. Unregistering has no such
  // fallback, which is why tests pass ids_ to it explicitly.
  const std::vector<int32_t>& HandleMsgIds() const override { return ids_; }
  std::vector<int32_t> ids_;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> got;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  // The cast lets callers write plain int literals; only the low 8 bits are kept.
  for (int b : v) { out.push_back(static_cast<uint8_t>(b)); }
  return out;
}

class SocketManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sm_ = SocketManager::inst();
    // The callback holds the fixture's address. TearDown destroys the singletons while the fixture
    // is still alive.
    sm_->socketEvent.Add([this](SocketStatus s) { events_.push_back(s); });
  }
  void TearDown() override {
    SingletonRegistry::DestroyAll();
    // Repeated here because a failed ASSERT leaves a test early and skips its own cleanup, and a
    // small cap left in the process-wide store would break later tests.
    eng::ConfigStore::Process().Erase("net.frame_cap_bytes");
    eng::ConfigStore::Process().Erase("net.receive_queue_cap_bytes");
  }

  std::unique_ptr<DevServer> Serve(const std::string& script) {
    std::vector<devserver::Step> steps;
    std::string error;
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(devserver::ParseScript(script, &steps, &error)) << error;
    // Port 0 lets the system pick a free one, which tests read back with port(). An empty script
    // gives a server with no scripted steps that still answers echo requests.
    return std::make_unique<DevServer>(0, std::move(steps));
  }
  // Waits (at most 10 s: the network threads are slow under sanitizers) for n queued items.
  bool WaitForQueue(std::size_t n) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for at least n items, so a surplus passes too; a test that needs an exact number
    // checks MsgCount afterwards. Update is not called here, so nothing is delivered during the
    // wait.
    while (sm_->MsgCount() < n) {
      if (std::chrono::steady_clock::now() > end) { return false; }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Delivers until the queue is empty; returns the number of frames (Update calls) it took.
  int Drain() {
    int frames = 0;
    // The result shows the pacing: 3 queued items take 3 calls, while 25 take only 5 because a
    // backlog goes out in groups.
    while (sm_->MsgCount() > 0) {
      sm_->Update();
      ++frames;
    }
    return frames;
  }

  eng::test::LogCapture log_;
  SocketManager* sm_ = nullptr;
  std::vector<SocketStatus> events_;
};

TEST_F(SocketManagerTest, FramesAreCutWhereverReadsSplitThem) {
  // Two frames and 3 bytes of a third in one write; the rest only once the client has sent
  // something, so the 3 bytes surely wait in the buffer for a later read.
  auto server = Serve(
      "frame 1 aa\n"
      "frame 2 bbbb\n"
      "raw 000000\n"
      "wait\n"
      "raw 05 0003 ccddee\n"
      "raw 00000002 fffe   # length 2: an empty body; id bytes ff fe\n"
      "frame -32768 01\n");
  // Ids are signed 16-bit numbers on the wire: the bytes ff fe are 65534 - 65536 = -2, and -32768
  // is the smallest possible id.
  Recorder rec({1, 2, 3, -2, -32768});
  sm_->RegistNetMessages(&rec);
  sm_->Connect("127.0.0.1", server->port());
  // Three items: the Connected event and the frames with ids 1 and 2.
  ASSERT_TRUE(WaitForQueue(3));
  // Gives a wrongly cut third frame time to show up before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(sm_->MsgCount(), 3u) << "the incomplete third frame was delivered";
  sm_->Update();
  EXPECT_EQ(events_, std::vector<SocketStatus>{SocketStatus::Connected});
  EXPECT_TRUE(rec.got.empty());
  sm_->Update();
  EXPECT_EQ(rec.got.size(), 1u) << "one item a frame";
  sm_->Update();
  ASSERT_EQ(rec.got.size(), 2u);

  // Any frame will do: it only releases the script's wait step. The held 00 00 00 and the new 05
  // then form length 5, which is 2 id bytes plus the 3 body bytes cc dd ee.
  sm_->SendMessage(EncodeFrame(99, {}));
  ASSERT_TRUE(WaitForQueue(3));
  // Three items are too few to count as a backlog, so each takes its own Update.
  EXPECT_EQ(Drain(), 3);
  const std::vector<std::pair<int32_t, std::vector<uint8_t>>> expected = {{1, Bytes({0xaa})},
                                                                          {2, Bytes({0xbb, 0xbb})},
                                                                          {3, Bytes({0xcc, 0xdd, 0xee})},
                                                                          {-2, {}},
                                                                          {-32768, Bytes({1})}};
  EXPECT_EQ(rec.got, expected);
  EXPECT_EQ(log_.Count("unknown net message id"), 0);
}

TEST_F(SocketManagerTest, ABacklogIsDeliveredElevenAFrameWithAWarning) {
  struct Case {
    uint32_t queued;
    std::vector<std::size_t> handled_after;  // total handled after each Update
    std::vector<std::string> warnings;       // the counts the warning names, in order
  };
  // An Update takes one item, and if more than 10 remain it warns with that number and takes 10
  // more. From 25: one taken, 24 remain, warning, 11 handled. From the 14 left: one taken, 13
  // remain, warning, 22 handled. The last 3 go one at a time, and the sixth Update finds nothing.
  const Case cases[] = {
      {25, {11, 22, 23, 24, 25, 25}, {"24", "13"}},
      {12, {11, 12}, {"11"}},  // 11 remain after the first item: more than 10
      {11, {1, 2}, {}},        // 10 remain: one item a frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queued);
    log_.Clear();
    Recorder rec({7});
    sm_->RegistNetMessages(&rec);
    for (uint32_t i = 0; i < c.queued; ++i) {
      SocketData d;
      d.msgId = 7;
      d.msgIndex = i;
      // Queued directly, with no connection: the backlog is then exactly the wanted size, with no
      // Connected event among the items.
      sm_->HandleSocket(d);
    }
    for (std::size_t expected : c.handled_after) {
      sm_->Update();
      EXPECT_EQ(rec.got.size(), expected);
    }
    for (const std::string& n : c.warnings) {
      EXPECT_EQ(log_.Count("*********trigger warning msg process!********:" + n), 1) << n;
    }
    // The loop above finds each expected warning once; the total shows there were no others.
    EXPECT_EQ(log_.Count("trigger warning msg process"), static_cast<int>(c.warnings.size()));
    Drain();
    // rec dies at the end of this pass while the manager lives on, so its pointer must be taken
    // out first. The ids have to be given, as leaving them out removes nothing.
    sm_->UnRegistNetMessages(&rec, rec.ids_);
  }
}

TEST_F(SocketManagerTest, HandlersAreCalledByIdInRegistrationOrderAndRefusedTwice) {
  Recorder a({1, 2});
  Recorder b({});
  sm_->RegistNetMessages(&a);
  sm_->RegistNetMessages(&b, std::vector<int32_t>{1});
  // 3 is registered, then 1 is refused and 4 (after it) is not registered.
  sm_->RegistNetMessages(&a, std::vector<int32_t>{3, 1, 4});
  EXPECT_EQ(log_.Errors("net handlers already has the luaPlug:"), 1);
  std::vector<const char*> order;
  // Separate recorders could not show which handler ran first, so both of these write their names
  // to one shared list.
  struct Ordered : Recorder {
    Ordered(const char* n, std::vector<const char*>* o) : Recorder({}), name(n), out(o) {}
    void OnNetMessage(int32_t, const std::vector<uint8_t>&) override { out->push_back(name); }
    const char* name;
    std::vector<const char*>* out;
  } first("first", &order), second("second", &order);
  sm_->RegistNetMessages(&first, std::vector<int32_t>{5});
  sm_->RegistNetMessages(&second, std::vector<int32_t>{5});

  // Expected routing: 1 goes to a and b, 3 to a, 5 to the two ordered handlers. 4 was never
  // registered because the refused call stopped at 1, and 9 was never asked for, so both are
  // logged as unknown with their 2 bytes and index 40.
  for (int32_t id : {1, 3, 4, 5, 9}) {
    SocketData d;
    d.msgId = id;
    d.msgIndex = 40;
    d.data = Bytes({1, 2});
    sm_->HandleSocket(d);
  }
  Drain();
  ASSERT_EQ(a.got.size(), 2u);
  EXPECT_EQ(a.got[0].first, 1);
  EXPECT_EQ(a.got[1].first, 3);
  ASSERT_EQ(b.got.size(), 1u);
  EXPECT_EQ(order, (std::vector<const char*>{"first", "second"}));
  EXPECT_EQ(log_.Count("unknown net message id:4 data len:2 index:40"), 1);
  EXPECT_EQ(log_.Count("unknown net message id:9 data len:2 index:40"), 1);

  // Only a's claim on id 1 goes. The next message 1 therefore raises b's count from 1 to 2 and
  // leaves a's at 2.
  sm_->UnRegistNetMessages(&a, std::vector<int32_t>{1});
  sm_->UnRegistNetMessages(&b, std::nullopt);  // no ids: nothing is removed
  SocketData d;
  d.msgId = 1;
  sm_->HandleSocket(d);
  Drain();
  EXPECT_EQ(a.got.size(), 2u);
  EXPECT_EQ(b.got.size(), 2u);
}

TEST_F(SocketManagerTest, ASendBeforeAnyConnectionReportsOneDisconnect) {
  const auto frame = EncodeFrame(1, Bytes({1}));
  sm_->SendMessage(frame);
  EXPECT_EQ(log_.Errors("network socket未连接上,发送数据失败!"), 1);
  Drain();
  EXPECT_EQ(events_, std::vector<SocketStatus>{SocketStatus::Disconnect});
  // Once the Disconnect has been reported, further sends are dropped silently: no new queue item,
  // and the error count stays at the one from the first send.
  sm_->SendMessage(frame);
  sm_->SendMessage(frame);
  EXPECT_EQ(sm_->MsgCount(), 0u);
  EXPECT_EQ(log_.Errors("发送数据失败"), 1);
}

TEST_F(SocketManagerTest, FailuresBecomeOneEventAndEndTheConnection) {
  struct Case {
    const char* name;
    std::string script;   // empty: a refused port
    const char* setting;  // KEY=VALUE or ""
    std::vector<uint8_t> send;
    SocketStatus event;
    const char* log_part;
    std::size_t messages;  // delivered before the event
  };
  // Some numbers: 0000000a announces 10 bytes but only 4 follow (id and aabb) before the close.
  // With a cap of 100, 120 hex digits make 60 + 2 = 62 bytes and pass, while 400 make 200 + 2 =
  // 202 and fail. fffffffb read as a signed number is -5. Good frames ahead of a bad one still
  // count as delivered.
  const Case cases[] = {
      {"refused", "", "", {}, SocketStatus::ConnectError, "network socket连接异常: ", 0},
      {"peer closes mid-frame",
       "frame 1 aa\nraw 0000000a0001aabb\nclose",
       "",
       {},
       SocketStatus::Disconnect,
       "network socket收到字节小于1",
       1},
      {"length field over the default cap",
       "frame 1 aa\noversize 2147483647 1",
       "",
       {},
       SocketStatus::Disconnect,
       "frame length 2147483647 (message id 1) is over the limit of 16777216 bytes",
       1},
      {"length field over a configured cap",
       "frame 1 " + std::string(120, 'a') + "\nframe 1 " + std::string(400, 'b'),
       "net.frame_cap_bytes=100",
       {},
       SocketStatus::Disconnect,
       "frame length 202 (message id 1) is over the limit of 100",
       1},
      {"length 1",
       "raw 00000001 0001",
       "",
       {},
       SocketStatus::Disconnect,
       "frame length 1 (message id 1) is below 2",
       0},
      {"negative length", "raw fffffffb 0001", "", {}, SocketStatus::Disconnect, "frame length -5", 0},
      {"receive queue over its byte limit", "", "net.receive_queue_cap_bytes=2000",
       EncodeFrame(devserver::kIdBurst, Bytes({0, 0, 0, 100})), SocketStatus::Disconnect,
       "network receive queue full", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    log_.Clear();
    Recorder rec({1, devserver::kIdBurst});
    sm_->RegistNetMessages(&rec);
    // Set before Connect, so the limit is in force when the connection starts.
    if (*c.setting != '\0') { ASSERT_TRUE(eng::ConfigStore::Process().SetAssignment(c.setting, nullptr)); }
    std::unique_ptr<DevServer> server;
    int port = devserver::RefusedPort();
    // A case with nothing to play and nothing to send keeps the refused port; the queue case has
    // no script but needs a server to answer its request.
    if (!c.script.empty() || !c.send.empty()) {
      server = Serve(c.script);
      port = server->port();
    }
    sm_->Connect("127.0.0.1", port);
    if (!c.send.empty()) {
      // Waits for Connected, because a send made before any connection would itself report a
      // Disconnect and hide the failure under test.
      ASSERT_TRUE(WaitForQueue(1));
      sm_->SendMessage(c.send);
    }
    // Wait for the closing event, then everything before it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (events_.empty() || events_.back() != c.event) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "no event";
      sm_->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Delivers whatever was queued behind the closing event, so a second event or a surplus frame
    // shows up in the counts below.
    Drain();
    EXPECT_EQ(sm_->Client().Status(), c.event);
    EXPECT_EQ(std::count(events_.begin(), events_.end(), c.event), 1);
    // A Disconnect must follow a connection that was made; the refused case has no Connected at
    // all.
    if (c.event == SocketStatus::Disconnect) { EXPECT_EQ(events_.front(), SocketStatus::Connected); }
    if (c.send.empty()) {
      EXPECT_EQ(rec.got.size(), c.messages);
    } else {
      // How many frames get through before the queue overflows depends on timing, so only an upper
      // bound is checked.
      EXPECT_LT(rec.got.size(), 100u);
    }
    EXPECT_EQ(log_.Count(c.log_part), 1);
    // Sends after the failure are dropped without a word.
    sm_->SendMessage(EncodeFrame(1, {}));
    EXPECT_EQ(log_.Errors("发送数据失败"), 0);
    sm_->UnRegistNetMessages(&rec, rec.ids_);
    eng::ConfigStore::Process().Erase("net.frame_cap_bytes");
    eng::ConfigStore::Process().Erase("net.receive_queue_cap_bytes");
  }
}

TEST_F(SocketManagerTest, EchoesComeBackWholeAndInOrder) {
  auto server = Serve("");
  Recorder rec({devserver::kIdEcho});
  sm_->RegistNetMessages(&rec);
  sm_->Connect("127.0.0.1", server->port());
  ASSERT_TRUE(WaitForQueue(1));
  Drain();
  ASSERT_EQ(events_, std::vector<SocketStatus>{SocketStatus::Connected});
  // The caller's buffer is reused at once: the client sends its own copy.
  std::vector<uint8_t> frame;
  for (int i = 0; i < 300; ++i) {
    // Each frame differs from the rest: sizes run from 1000 to 1299 bytes, so frames 0 and 256,
    // both filled with 0, are still told apart by length. A lost, merged or reordered frame fails
    // the comparison below.
    frame = EncodeFrame(devserver::kIdEcho, std::vector<uint8_t>(1000 + i, static_cast<uint8_t>(i)));
    sm_->SendMessage(frame);
    frame.assign(frame.size(), 0xEE);
  }
  ASSERT_TRUE(WaitForQueue(300));
  Drain();
  ASSERT_EQ(rec.got.size(), 300u);
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(rec.got[i].second, std::vector<uint8_t>(1000 + i, static_cast<uint8_t>(i))) << i;
  }
}

TEST_F(SocketManagerTest, ConnectReplacesTheOldConnectionWithoutAnEvent) {
  auto a = Serve("");
  auto b = Serve("");
  sm_->Connect("127.0.0.1", a->port());
  // The one item is the Connected event; delivering it empties the queue, so the next wait can
  // only be met by something new.
  ASSERT_TRUE(WaitForQueue(1));
  Drain();
  sm_->Connect("127.0.0.1", b->port());
  ASSERT_TRUE(WaitForQueue(1));
  Drain();
  // Two Connected and no Disconnect between them: replacing a connection is not reported as losing
  // one.
  EXPECT_EQ(events_, (std::vector<SocketStatus>{SocketStatus::Connected, SocketStatus::Connected}));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The server notices the close on its own thread, some time after Connect has returned, so its
  // count is polled.
  while (a->Ended() < 1 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(a->Ended(), 1) << "the old connection stayed open";
  EXPECT_EQ(b->Ended(), 0);
  EXPECT_EQ(sm_->MsgCount(), 0u);
  EXPECT_EQ(log_.Count("start socket connect:127.0.0.1 port:" + std::to_string(b->port())), 1);
}

TEST_F(SocketManagerTest, AStoppedConnectNeverReportsAndATimedOutOneDoes) {
  devserver::HungListener hung;
  auto good = Serve("");
  // Stopped by a new Connect: only the new connection is heard from.
  sm_->Connect("127.0.0.1", hung.port());
  // Called while the first attempt is still pending, so the manager has to abandon a connect that
  // has neither succeeded nor failed.
  sm_->Connect("127.0.0.1", good->port());
  ASSERT_TRUE(WaitForQueue(1));
  Drain();
  // Stopped by Disconnect: nothing at all.
  sm_->Connect("127.0.0.1", hung.port());
  sm_->Disconnect(nullptr);
  EXPECT_EQ(sm_->MsgCount(), 0u);
  EXPECT_EQ(events_, std::vector<SocketStatus>{SocketStatus::Connected});
  // Left alone, the hung connect gives up after its limit.
  sm_->Connect("127.0.0.1", hung.port());
  // Passes only if the connect limit is shorter than the 10 s that WaitForQueue allows.
  ASSERT_TRUE(WaitForQueue(1));
  Drain();
  // Compares the full history, so a late event from either stopped attempt, delivered by now,
  // would show up as an extra entry.
  EXPECT_EQ(events_, (std::vector<SocketStatus>{SocketStatus::Connected, SocketStatus::ConnectError}));
  // Three connects went to the hung port, but only the one left alone may log a timeout.
  EXPECT_EQ(log_.Count("network socket连接超时"), 1);
}

}  // namespace
}  // namespace game
