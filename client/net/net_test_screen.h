// The network test screen, drawn through the engine's debug GUI: a host and a port (from the
// first entry of the server list, editable), Connect and Disconnect through the gateway, an
// echo (message id 1) with its text, and the newest answers and connection events with their
// times. It lives on the kept object "[NetTest]", so it survives scene loads; F3 shows and hides
// it in a window, `parapet --scene NetTest` starts on it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "client/net/i_net_handler.h"
#include "client/net/socket_data.h"
#include "engine/core/component.h"
#include "engine/servers/debug_gui.h"

namespace game {

class SocketManager;

class NetTest : public eng::Component, public INetHandler {
 public:
  static constexpr int32_t kEchoId = 1;
  static constexpr std::size_t kMaxEntries = 20;  // newest kept; older ones drop off the list
  static constexpr std::size_t kShownBodyBytes = 64;

  // The current engine's screen, made on first use (hidden); shown at once when shown is set.
  // Null without an engine.
  static NetTest* Install(bool shown);

  void Show();
  void Hide();
  bool shown() const { return gui_token_ != 0; }

  void Update() override;  // F3 toggles
  void OnDestroy() override;

  // One pass of the screen's GUI.
  void OnGUI(eng::DebugGui& gui);

  void OnNetMessage(int32_t msgId, const std::vector<uint8_t>& msgBody) override;
  const std::vector<int32_t>& HandleMsgIds() const override { return ids_; }

  struct Entry {
    std::string time;  // local wall clock, "HH:MM:SS.mmm"
    std::string text;  // "event Connected", "echo answer \"hi\" (2 bytes)", ...
  };
  // Oldest first; also drawn as labels "[time] text".
  const std::deque<Entry>& Entries() const { return entries_; }

  // The fields, as typed.
  std::string host;
  std::string port;
  std::string echoText = "hello";

 private:
  enum class Link { Idle, Connecting, Connected };

  void Subscribe();
  void Unsubscribe();
  void Connect();
  void Disconnect();
  void SendEcho();
  void OnSocketEvent(SocketStatus status);
  void Note(std::string text);

  std::vector<int32_t> ids_{kEchoId};
  std::deque<Entry> entries_;
  Link link_ = Link::Idle;
  uint64_t gui_token_ = 0;
  SocketManager* subscribed_to_ = nullptr;
  uint64_t event_token_ = 0;
  bool defaults_read_ = false;
};

inline constexpr const char* kNetTestScene = "NetTest";

// Registers the scene "NetTest": the screen, shown, without the client's start-up.
void RegisterNetTestScene();

// The bytes of one client frame: 4-byte big-endian length (2 + body), 2-byte big-endian id, body.
std::vector<uint8_t> EncodeNetFrame(int16_t id, const std::string& body);

// Body bytes as quoted text: printable ASCII as it is, '"' and '\' escaped, other bytes as
// \xNN; at most max_bytes of the body, then "...".
std::string QuoteBody(const std::vector<uint8_t>& body, std::size_t max_bytes);

}  // namespace game
