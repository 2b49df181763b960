// The gateway module's set-up and tear-down.
#include "client/net/gateway_manager.h"

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/net/socket_manager.h"
#include "client/timing/refresh_manager.h"

namespace game {

// Ties the socket client to the game's refresh loop, status event and stop message. OnCreate sets
// up the three links and the destructor undoes them, skipping those whose singleton is already
// gone. In between, status changes are copied into Status_, and a game stop disconnects.
GatewayManager::~GatewayManager() {
  if (MsgCenter::HasInstance()) { MsgCenter::R(TypeMsgIds::GAME_STOP, this); }
  if (SocketManager::HasInstance()) {
    SocketManager* sm = SocketManager::inst();
    sm->socketEvent.Remove(event_token_);
    if (RefreshManager::HasInstance()) { RefreshManager::Inst()->Remove(sm); }
  }
}

void GatewayManager::OnCreate() {
  Singleton<GatewayManager>::OnCreate();
  SocketManager* sm = SocketManager::inst();
  RefreshManager::Inst()->Add(sm);
  // The handler captures this, so the token must be kept for the destructor to remove it before
  // the object goes away.
  event_token_ = sm->socketEvent.Add([this](SocketStatus status) { OnSocketEvent(status); });
  MsgCenter::A(TypeMsgIds::GAME_STOP, this, this, &GatewayManager::OnGameStop, "OnGameStop");
}

void GatewayManager::TryConnectServer(const VOServerInfo& serverInfo) {
  SocketManager::inst()->Connect(serverInfo.ip, serverInfo.port);
}

void GatewayManager::OnSocketEvent(SocketStatus status) { Status_ = status; }

void GatewayManager::OnGameStop() { SocketManager::inst()->Disconnect(nullptr); }

}  // namespace game
