// The network test screen driven through the null debug GUI on the headless engine, without the
// client's start-up (as `--scene NetTest` runs it), against the development server on 127.0.0.1:
// typed fields, connect, an echo round trip, the server going away, a refused connect, fields
// refused with the reason, the F3 toggle and the defaults from the server list.
#include "client/net/net_test_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "client/net/gateway_manager.h"
#include "engine/core/scene_loader.h"
#include "engine/drivers/null/null_debug_gui.h"
#include "engine/platform/config_store.h"
#include "tests/support/client_harness.h"
#include "tools/devserver/dev_server.h"

namespace game {
namespace {

// Drives the screen by typing into named fields and pressing named buttons on a null GUI, then
// reads back the screen's own entry list and the labels it drew. A press is handled in a following
// frame, so a test presses, steps, then looks. Network results come later from other threads, and
// StepUntilEntry awaits them by running frames in real time. SetUp builds an engine without
// booting it, loads the scene and fetches the screen; the last test repeats that by hand, without
// the scene, to start from other settings.
class NetTestScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = std::make_unique<test::ClientHarness>(test::ClientHarnessOptions{.boot = false});
    gui_.ConnectTo(h_->engine());
    RegisterNetTestScene();
    ASSERT_TRUE(eng::SceneLoader::Load(kNetTestScene));
    h_->Step();
    // With the scene loaded first, the screen is visible even though the argument is false; the
    // last test skips the scene and finds no buttons. For an engine that already has a screen,
    // Install returns that same one.
    screen_ = NetTest::Install(false);
    ASSERT_NE(screen_, nullptr);
  }
  void TearDown() override {
    // The GUI is attached to the engine that h_ owns, so it is detached while that engine still
    // exists.
    gui_.Disconnect();
    h_.reset();
    // The config store is shared by the whole process, so the server list set by one test must not
    // reach the next.
    eng::ConfigStore::Process().Erase("net.server_list");
  }

  // The last pass's labels of list entries (those starting with a time).
  std::vector<std::string> EntryLabels() const {
    std::vector<std::string> out;
    for (const std::string& label : gui_.Labels()) {
      // Entries are drawn as "[" + time + "] " + text, so the first character tells them from
      // labels such as "status: connected".
      if (!label.empty() && label[0] == '[') { out.push_back(label); }
    }
    return out;
  }
  bool HasEntry(const std::string& text) const {
    // Compares whole texts over the full history: "not connected" does not match "not connected:
    // echo not sent", but an entry from an earlier step of the same test does count.
    for (const NetTest::Entry& e : screen_->Entries()) {
      if (e.text == text) { return true; }
    }
    return false;
  }
  std::string Dump() const {
    std::string out = "entries:";
    for (const NetTest::Entry& e : screen_->Entries()) { out += "\n  " + e.text; }
    return out;
  }
  // Steps frames in real time (at most 10 s: the network threads are slow under sanitizers)
  // until the screen lists text.
  bool StepUntilEntry(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!HasEntry(text)) {
      if (std::chrono::steady_clock::now() > end) { return false; }
      h_->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    h_->Step();  // one more pass draws it
    return true;
  }
  // Goes through the fields as a user would. The single step only gets the press handled; the
  // caller still has to wait for the connection's outcome.
  void ConnectTo(int port) {
    gui_.Type("Host", "127.0.0.1");
    gui_.Type("Port", std::to_string(port));
    gui_.Press("Connect");
    h_->Step();
  }

  std::unique_ptr<test::ClientHarness> h_;
  eng::NullDebugGui gui_;
  // Not owned, and tied to the engine in h_: after h_ is replaced it must be fetched again.
  NetTest* screen_ = nullptr;
};

TEST_F(NetTestScreenTest, EchoRoundTripThenTheServerGoingAwayShowsTheDisconnect) {
  auto server = std::make_unique<devserver::DevServer>();
  EXPECT_EQ(gui_.Buttons(), (std::vector<std::string>{"Connect", "Disconnect", "Send echo"}));
  ConnectTo(server->port());
  EXPECT_TRUE(HasEntry("connecting to 127.0.0.1:" + std::to_string(server->port())));
  ASSERT_TRUE(StepUntilEntry("event Connected")) << Dump();
  EXPECT_NE(std::find(gui_.Labels().begin(), gui_.Labels().end(), "status: connected"), gui_.Labels().end());

  // Nine bytes: four for "say ", four for the quoted hi and one tab. The entries show the quotes
  // as \" and the tab as \x09, while the count is of the raw bytes.
  gui_.Type("Echo text", "say \"hi\"\t");
  gui_.Press("Send echo");
  h_->Step();
  EXPECT_TRUE(HasEntry(R"(sent echo "say \"hi\"\x09" (9 bytes))"));
  ASSERT_TRUE(StepUntilEntry(R"(echo answer "say \"hi\"\x09" (9 bytes))")) << Dump();
  ASSERT_EQ(server->Received().size(), 1U);
  EXPECT_EQ(server->Received()[0].first, NetTest::kEchoId);
  // Every entry is drawn with its time, oldest first.
  const std::vector<std::string> labels = EntryLabels();
  // The counts match because StepUntilEntry runs one more frame after finding the entry; without
  // it the newest entry might not be drawn yet.
  ASSERT_EQ(labels.size(), screen_->Entries().size());
  EXPECT_EQ(labels.back(), "[" + screen_->Entries().back().time + "] " + screen_->Entries().back().text);
  // The clock value varies, so only its 12-character shape is checked.
  EXPECT_EQ(screen_->Entries().back().time.size(), std::string("12:34:56.789").size());

  server.reset();
  ASSERT_TRUE(StepUntilEntry("event Disconnect")) << Dump();
  EXPECT_EQ(GatewayManager::Inst()->Status(), SocketStatus::Disconnect);
  gui_.Press("Send echo");
  h_->Step();
  EXPECT_TRUE(HasEntry("not connected: echo not sent"));
}

TEST_F(NetTestScreenTest, ARefusedConnectShowsTheErrorAndDisconnectEndsALiveLine) {
  ConnectTo(devserver::RefusedPort());
  ASSERT_TRUE(StepUntilEntry("event ConnectError")) << Dump();
  EXPECT_NE(std::find(gui_.Labels().begin(), gui_.Labels().end(), "status: not connected"),
            gui_.Labels().end());

  // The same screen connects again after the failure, so a refused attempt must not leave it
  // stuck.
  devserver::DevServer server;
  ConnectTo(server.port());
  ASSERT_TRUE(StepUntilEntry("event Connected")) << Dump();
  gui_.Press("Disconnect");
  ASSERT_TRUE(StepUntilEntry("event Disconnect")) << Dump();
  // With no live connection left, a press is answered by a plain entry and not by a second event.
  gui_.Press("Disconnect");
  h_->Step();
  EXPECT_TRUE(HasEntry("not connected"));
}

TEST_F(NetTestScreenTest, BadFieldsAreRefusedNamingTheField) {
  const struct {
    const char* host;
    const char* port;
    const char* entry;
  } cases[] = {
      {"127.0.0.1", "0", "cannot connect: the port \"0\" is not 1..65535"},
      {"127.0.0.1", "65536", "cannot connect: the port \"65536\" is not 1..65535"},
      {"127.0.0.1", "80x", "cannot connect: the port \"80x\" is not 1..65535"},
      {"127.0.0.1", "", "cannot connect: the port \"\" is not 1..65535"},
      {"", "8011", "cannot connect: the host \"\" is not a host name or IPv4 address"},
      {"a b", "8011", "cannot connect: the host \"a b\" is not a host name or IPv4 address"},
      {"::1", "8011", "cannot connect: the host \"::1\" is not a host name or IPv4 address"},
  };
  // 0 and 65536 sit just outside the port range, and "80x" must not be read as 80. The host cases
  // use a good port, so the host alone is at fault; "::1" is refused because only IPv4 addresses
  // and names are taken.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " / " + c.port);
    gui_.Type("Host", c.host);
    gui_.Type("Port", c.port);
    gui_.Press("Connect");
    h_->Step();
    // Entries pile up over the cases, so each one looks at the newest only.
    EXPECT_EQ(screen_->Entries().back().text, c.entry);
  }
  // Nothing was booted, so nothing else creates the gateway: its absence shows that no case got as
  // far as connecting.
  EXPECT_FALSE(GatewayManager::HasInstance()) << "a refused field still started a connection";
}

TEST_F(NetTestScreenTest, F3TogglesTheScreenWhoseFieldsStartFromTheServerList) {
  // The screen from SetUp was made before the list was set, so the whole engine is dropped and
  // built again with the list in place.
  gui_.Disconnect();
  h_.reset();
  eng::ConfigStore::Process().Set("net.server_list", "10.1.2.3:test:9000,127.0.0.1:other:1");
  h_ = std::make_unique<test::ClientHarness>(test::ClientHarnessOptions{.boot = false});
  gui_.ConnectTo(h_->engine());
  screen_ = NetTest::Install(false);
  h_->Step();
  EXPECT_TRUE(gui_.Buttons().empty());
  h_->engine().input().PressKey(eng::Key::F3);
  h_->Step(2);
  EXPECT_EQ(gui_.Fields(), (std::vector<std::pair<std::string, std::string>>{
                               {"Host", "10.1.2.3"}, {"Port", "9000"}, {"Echo text", "hello"}}));
  h_->engine().input().PressKey(eng::Key::F3);
  h_->Step(2);
  EXPECT_TRUE(gui_.Fields().empty());
  EXPECT_EQ(NetTest::Install(false), screen_) << "one screen per engine";
}

}  // namespace
}  // namespace game
