// The gateway module: ties the socket client into the application. On creation it has the
// socket client's queue drained every frame, keeps the last connection status, and closes the
// connection (without an event) on GAME_STOP. It never reconnects by itself; connecting is
// the scripted side's call (TryConnectServer). Main thread only.
#pragma once

#include <cstdint>

#include "client/core/singleton.h"
#include "client/net/socket_data.h"
#include "client/net/vo_server_info.h"
#include "engine/core/component.h"

namespace game {

class GatewayManager : public Singleton<GatewayManager> {
 public:
  ~GatewayManager() override;
  void OnCreate() override;

  void TryConnectServer(const VOServerInfo& serverInfo);
  // The status of the last connection event delivered; 0 before any.
  SocketStatus Status() const { return Status_; }

 private:
  void OnSocketEvent(SocketStatus status);
  void OnGameStop();

  SocketStatus Status_ = static_cast<SocketStatus>(0);
  uint64_t event_token_ = 0;
};

// A scene component with no behaviour, kept for scenes that name it.
class AsyncNetHelper : public eng::Component {};

}  // namespace game
