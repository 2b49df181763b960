// The receiver of everything a socket connection produces: data messages and connection
// events, called from whichever thread produced them (connecting thread, I/O thread, main).
#pragma once

#include "client/net/socket_data.h"

namespace game {

class ISocketHandler {
 public:
  virtual ~ISocketHandler() = default;
  virtual void HandleSocket(SocketData socketData) = 0;
};

}  // namespace game
