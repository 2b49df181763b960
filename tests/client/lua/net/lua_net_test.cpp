// The socket client from Lua against the development server on 127.0.0.1: connection events
// and net handlers for ids reach Lua functions, bytes sent from a Lua string come back as the
// echo, an unregistered function hears nothing more, and bad arguments are refused by name.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <lua.hpp>

#include "client/core/singleton.h"
#include "client/lua/lua_manager.h"
#include "client/net/socket_manager.h"
#include "tools/devserver/dev_server.h"

namespace lua_net_test {

using game::LuaManager;

class LuaNetTest : public ::testing::Test {
 protected:
  void TearDown() override { game::SingletonRegistry::DestroyAll(); }

  bool Run(const std::string& code) { return LuaManager::Inst()->Host().RunString(code, "Lua/net.lua"); }
  bool Check(const std::string& code) {
    lua_State* L = LuaManager::Inst()->L();
    if (!LuaManager::Inst()->Host().RunString(code, "Lua/net.lua", 1)) { return false; }
    const bool ok = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return ok;
  }
  // Delivers the socket client's queue until the Lua condition holds (at most 10 s: the
  // network threads are slow under sanitizers).
  bool PumpUntil(const std::string& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      game::SocketManager::inst()->Update();
      if (Check("return " + condition)) { return true; }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

TEST_F(LuaNetTest, HandlersAndEventsReachLuaAndBytesGoOutAsGiven) {
  devserver::DevServer server;
  ASSERT_TRUE(
      Run("events = {} got = {}\n"
          "Net.SocketManager.OnEvent(function(st) events[#events + 1] = st end)\n"
          "function onEcho(id, body) got[#got + 1] = id .. ':' .. body end\n"
          "Net.SocketManager.RegistNetMessages({1}, onEcho)\n"
          "Net.SocketManager.Connect('127.0.0.1', " +
          std::to_string(server.port()) + ")"))
      << LuaManager::Inst()->Host().LastError();
  ASSERT_TRUE(PumpUntil("events[1] == Net.SocketStatus.Connected"));
  // One echo frame: length 5 (id and body), id 1, body "ABC".
  ASSERT_TRUE(Run("Net.SocketManager.Send(string.char(0, 0, 0, 5, 0, 1) .. 'ABC')"));
  ASSERT_TRUE(PumpUntil("#got == 1"));
  EXPECT_TRUE(Check("return got[1] == '1:ABC'"));

  ASSERT_TRUE(
      Run("Net.SocketManager.UnRegistNetMessages(nil, onEcho)\n"
          "Net.SocketManager.Send(string.char(0, 0, 0, 5, 0, 1) .. 'DEF')"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int i = 0; i < 20; ++i) { game::SocketManager::inst()->Update(); }
  EXPECT_TRUE(Check("return #got == 1"));

  const std::pair<const char*, const char*> refused[] = {
      {"Net.SocketManager.Connect('127.0.0.1', 70000)",
       "argument 2: expected port 1 to 65535, got number 70000"},
      {"Net.SocketManager.RegistNetMessages({1, 2.5}, onEcho)",
       "argument 1: element 2: expected int, got number 2.5"},
      {"Net.SocketManager.Send(5)", "Net.SocketManager.Send: argument 1: expected string, got number 5"},
      {"Net.GatewayManager.TryConnectServer('no port here')",
       "Net.GatewayManager.TryConnectServer: argument 1:"},
  };
  for (const auto& [code, error] : refused) {
    EXPECT_FALSE(Run(code)) << code;
    EXPECT_NE(LuaManager::Inst()->Host().LastError().find(error), std::string::npos)
        << code << ": " << LuaManager::Inst()->Host().LastError();
  }
  game::SocketManager::inst()->Disconnect(nullptr);
}

}  // namespace lua_net_test
