// A message handler of the socket client: told on the main thread about each data message
// whose id it registered for. It must unregister (SocketManager::UnRegistNetMessages) before
// it is destroyed.
#pragma once

#include <cstdint>
#include <vector>

namespace game {

class INetHandler {
 public:
  virtual ~INetHandler() = default;
  virtual void OnNetMessage(int32_t msgId, const std::vector<uint8_t>& msgBody) = 0;
  // The ids registered when RegistNetMessages is given none.
  virtual const std::vector<int32_t>& HandleMsgIds() const = 0;
};

}  // namespace game
