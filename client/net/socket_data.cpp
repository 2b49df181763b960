// The shared connection events and the status names used in the socket client's log lines.
#include "client/net/socket_data.h"

namespace game {

namespace {
SocketData Event(SocketStatus status) {
  SocketData d;
  d.status = status;
  return d;
}
}  // namespace

const SocketData SocketData::Connected = Event(SocketStatus::Connected);
const SocketData SocketData::Disconnect = Event(SocketStatus::Disconnect);
const SocketData SocketData::ConnectError = Event(SocketStatus::ConnectError);

std::string SocketStatusName(SocketStatus status) {
  switch (status) {
    case SocketStatus::Connected:
      return "Connected";
    case SocketStatus::Disconnect:
      return "Disconnect";
    case SocketStatus::Connecting:
      return "Connecting";
    case SocketStatus::ConnectError:
      return "ConnectError";
    case SocketStatus::Closed:
      return "Closed";
  }
  return std::to_string(static_cast<int32_t>(status));
}

}  // namespace game
