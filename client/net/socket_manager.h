// The socket client's front: starts and stops connections (one connecting thread per
// Connect), queues what the connection produces under one lock, and on the main thread, once
// per frame, delivers data messages to the handlers registered for their id and connection
// events to socketEvent. Normally one item a frame; eleven when more than eleven wait.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "client/net/i_net_handler.h"
#include "client/net/i_socket_handler.h"
#include "client/net/qv_socket.h"
#include "client/net/socket_data.h"
#include "client/timing/i_refresh.h"

namespace game {

// A multicast event of connection states. Subscribers are added and removed from any thread
// (the list is replaced by compare-and-swap); raising calls a snapshot. It always holds one
// empty subscriber, so raising never finds it empty.
class SocketEvent {
 public:
  using Fn = std::function<void(SocketStatus)>;
  SocketEvent();
  // Returns a token for Remove.
  uint64_t Add(Fn fn);
  void Remove(uint64_t token);
  void Raise(SocketStatus status) const;
  std::size_t Count() const;

 private:
  struct Entry {
    uint64_t token;
    Fn fn;
  };
  using List = std::vector<Entry>;
  std::atomic<std::shared_ptr<const List>> list_;
  std::atomic<uint64_t> next_token_{1};
};

class SocketManager : public ISocketHandler, public IRefresh {
 public:
  static constexpr int WARNING_MSG_COUNT = 10;
  // Bytes the receive queue may hold (bodies plus a fixed cost per item) unless the settings
  // store says otherwise (net.receive_queue_cap_bytes); past it the connection closes.
  static constexpr int64_t kDefaultQueueCap = int64_t{64} << 20;

  // The one instance, made (with init) on first use. Main thread.
  static SocketManager* inst();
  static bool HasInstance() { return instance_ != nullptr; }
  ~SocketManager() override;
  SocketManager(const SocketManager&) = delete;
  SocketManager& operator=(const SocketManager&) = delete;

  // Closes a connection in progress or up without an event, then connects on a new thread.
  void Connect(const std::string& host, int32_t port);
  // Only while a connecting thread exists: QvSocket::Close(data), then the thread is joined
  // (it ends at once: a closed connect returns) and forgotten. data null: no event.
  void Disconnect(const SocketData* data);
  void SendMessage(std::span<const uint8_t> data);

  // msgIds empty (nullopt): the handler's HandleMsgIds. A handler already registered for an
  // id is refused with an error, and the ids after it are not registered.
  void RegistNetMessages(INetHandler* netHandler, std::optional<std::vector<int32_t>> msgIds = std::nullopt);
  void UnRegistNetMessages(INetHandler* luaPlugin, std::optional<std::vector<int32_t>> messageIds);

  std::size_t MsgCount();
  void Refresh(float interval) override;
  std::string RefresherName() const override { return "SocketManager"; }
  // Delivers this frame's items (main thread).
  void Update();
  // Any thread: queues the item.
  void HandleSocket(SocketData socketData) override;

  SocketEvent socketEvent;

  // Called on the main thread with every data message just before its handlers (tools that
  // print the traffic); empty: none.
  void SetDeliveryTap(std::function<void(const SocketData&)> tap) { tap_ = std::move(tap); }
  QvSocket& Client() { return *socketClient_; }

 private:
  SocketManager() = default;
  void init();
  void HandleMsg(const SocketData* msg);
  static std::size_t Cost(const SocketData& d) { return sizeof(SocketData) + d.data.size(); }

  static inline std::unique_ptr<SocketManager> instance_;

  std::unique_ptr<QvSocket> socketClient_;
  std::thread socketThread_;
  std::mutex queue_mutex_;
  std::deque<SocketData> recMsgs_;  // guarded by queue_mutex_
  std::size_t queued_bytes_ = 0;    // guarded by queue_mutex_
  std::atomic<int64_t> queue_cap_{kDefaultQueueCap};
  std::map<int32_t, std::vector<INetHandler*>> netHandlerDict_;
  std::vector<SocketData> burst_;  // reused by Update
  std::function<void(const SocketData&)> tap_;
};

}  // namespace game
