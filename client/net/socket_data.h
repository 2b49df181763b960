// What the socket client hands from its network threads to the main thread: connection states,
// one queued item (a data message or a connection event) and the connecting thread's target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

enum class SocketStatus : int32_t {
  Connected = 1,
  Disconnect = 2,
  Connecting = 3,
  ConnectError = 4,
  Closed = 5,
};

// "Connected", "Disconnect", ...; the number for a value outside the list.
std::string SocketStatusName(SocketStatus status);

// One queued item. A data message carries the status Connecting (3); any other status marks a
// connection event, which has no id and no data.
struct SocketData {
  int32_t msgId = 0;
  uint32_t msgIndex = 0;      // running number of the data message on its connection, from 0
  std::vector<uint8_t> data;  // the body
  SocketStatus status = SocketStatus::Connecting;

  bool IsEvent() const { return status != SocketStatus::Connecting; }

  // The shared connection events.
  static const SocketData Connected;
  static const SocketData Disconnect;
  static const SocketData ConnectError;
};

// What the connecting thread is started with.
struct SocketInfo {
  std::string host;
  int32_t port = 0;
};

}  // namespace game
