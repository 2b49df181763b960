// The gateway on a booted headless client: the Init state creates it, the refresh registry
// drains the socket queue every frame into Status, and GAME_STOP closes the connection
// without an event. Real servers on 127.0.0.1; frames are stepped while the network works.
#include "client/net/gateway_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/net/socket_manager.h"
#include "tests/support/client_harness.h"
#include "tools/devserver/dev_server.h"

namespace game {
namespace {

// Waits in real time (at most 10 s) without running frames.
template <class Pred>
bool WaitReal(Pred pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) { return false; }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class GatewayManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = std::make_unique<test::ClientHarness>();
    ASSERT_TRUE(h_->RunUntil([] { return GatewayManager::HasInstance(); }, 10))
        << "Init did not create the gateway";
  }
  std::unique_ptr<test::ClientHarness> h_;
};

TEST_F(GatewayManagerTest, ARefusedConnectSetsStatusOnTheNextFrame) {
  GatewayManager* gw = GatewayManager::Inst();
  EXPECT_EQ(static_cast<int>(gw->Status()), 0);
  gw->TryConnectServer(VOServerInfo{"127.0.0.1", devserver::RefusedPort()});
  ASSERT_TRUE(WaitReal([] { return SocketManager::inst()->MsgCount() == 1; }));
  EXPECT_EQ(static_cast<int>(gw->Status()), 0);
  h_->Step(1);
  EXPECT_EQ(gw->Status(), SocketStatus::ConnectError);
  EXPECT_TRUE(h_->LogContains("SocketEvent:ConnectError"));
}

TEST_F(GatewayManagerTest, GameStopClosesTheConnectionWithoutAnEvent) {
  devserver::DevServer server;
  GatewayManager* gw = GatewayManager::Inst();
  gw->TryConnectServer(VOServerInfo{"127.0.0.1", server.port()});
  ASSERT_TRUE(h_->RunUntil(
      [gw] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return gw->Status() == SocketStatus::Connected;
      },
      10000));
  MsgCenter::N(TypeMsgIds::GAME_STOP);
  ASSERT_TRUE(WaitReal([&server] { return server.Ended() == 1; }));
  h_->Step(3);
  EXPECT_EQ(gw->Status(), SocketStatus::Connected);
  EXPECT_EQ(SocketManager::inst()->MsgCount(), 0u);
  EXPECT_EQ(h_->LogCount("SocketEvent:"), 1);
}

}  // namespace
}  // namespace game
