// The socket client's queue, its per-frame delivery and the connecting thread.
#include "client/net/socket_manager.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "client/core/singleton.h"
#include "client/diagnostics/log_w.h"
#include "engine/platform/config_store.h"

namespace game {

// [SECTION] SocketEvent

SocketEvent::SocketEvent() : list_(std::make_shared<const List>(List{Entry{0, [](SocketStatus) {}}})) {}

// A published list is never modified: each change copies it, edits the copy and swaps the pointer.
// A Raise on another thread therefore keeps iterating over the list it loaded.
uint64_t SocketEvent::Add(Fn fn) {
  const uint64_t token = next_token_++;
  std::shared_ptr<const List> current = list_.load();
  std::shared_ptr<const List> next;
  do {
    auto copy = std::make_shared<List>(*current);
    // fn is copied, not moved, because the loop may run again: a failed exchange loads the newer
    // list into current, and the entry must be appended to that one.
    copy->push_back(Entry{token, fn});
    next = std::move(copy);
  } while (!list_.compare_exchange_weak(current, next));
  return token;
}

void SocketEvent::Remove(uint64_t token) {
  if (token == 0) {
    return;  // the built-in empty subscriber stays
  }
  std::shared_ptr<const List> current = list_.load();
  std::shared_ptr<const List> next;
  do {
    auto copy = std::make_shared<List>(*current);
    // An unknown token, or one already removed, matches nothing and leaves the subscribers as they
    // were.
    std::erase_if(*copy, [token](const Entry& e) { return e.token == token; });
    next = std::move(copy);
  } while (!list_.compare_exchange_weak(current, next));
}

void SocketEvent::Raise(SocketStatus status) const {
  // The snapshot lets a subscriber add or remove entries while it is called. One removed during
  // the pass is still called in it, and one added waits for the next event.
  const std::shared_ptr<const List> snapshot = list_.load();
  for (const Entry& e : *snapshot) { e.fn(status); }
}

// Counts the built-in subscriber too, so the result is 1 when nobody has subscribed.
std::size_t SocketEvent::Count() const { return list_.load()->size(); }

// [SECTION] SocketManager

SocketManager* SocketManager::inst() {
  if (!instance_) {
    instance_.reset(new SocketManager());
    instance_->init();
    // Torn down with the modules, so a test that boots a fresh client gets a fresh one too.
    SingletonRegistry::Register([] { instance_.reset(); });
  }
  return instance_.get();
}

void SocketManager::init() { socketClient_ = std::make_unique<QvSocket>(this); }

SocketManager::~SocketManager() {
  // The connecting thread uses this object and socketClient_, so it must be joined first;
  // destroying a std::thread that is still joinable would also end the process.
  Disconnect(nullptr);
  // Reset by hand because members are destroyed in reverse order of declaration: the queue and its
  // mutex would go before the client, whose I/O thread may still call HandleSocket until its
  // destructor returns.
  socketClient_.reset();
}

void SocketManager::Connect(const std::string& host, int32_t port) {
  LogW::Info("start socket connect:{0} port:{1}", host, port);
  // The thread stays joinable after its connect has returned, so this also holds for a connection
  // that is up. Close comes before join because it makes a blocked connect return.
  if (socketThread_.joinable()) {
    socketClient_->Close(nullptr);
    socketThread_.join();
  }
  // The number is taken before the thread starts, so a Close in between retires it and the
  // thread's Connect returns without reporting.
  const uint64_t attempt = socketClient_->BeginAttempt();
  // Items of the old connection still queued go now, so no Update in between delivers them;
  // the connecting thread empties the queue again as it starts (nothing of it is queued yet).
  {
    std::lock_guard lock(queue_mutex_);
    recMsgs_.clear();
    queued_bytes_ = 0;
  }
  int64_t cap = eng::ConfigStore::Process().GetInt("net.receive_queue_cap_bytes", kDefaultQueueCap);
  // A setting of zero or less falls back to the default, 64 MiB.
  queue_cap_ = cap > 0 ? cap : kDefaultQueueCap;
  socketThread_ = std::thread([this, info = SocketInfo{host, port}, attempt] {
    {
      std::lock_guard lock(queue_mutex_);
      recMsgs_.clear();
      queued_bytes_ = 0;
    }
    socketClient_->Connect(info.host, info.port, attempt);
  });
}

void SocketManager::Disconnect(const SocketData* data) {
  // Without an earlier Connect nothing happens, and no event is queued even when data is given.
  if (!socketThread_.joinable()) { return; }
  // Close queues the event through HandleSocket, so subscribers hear of it from a later Update and
  // not during this call.
  socketClient_->Close(data);
  socketThread_.join();
}

void SocketManager::SendMessage(std::span<const uint8_t> data) { socketClient_->WriteMessage(data); }

void SocketManager::RegistNetMessages(INetHandler* netHandler, std::optional<std::vector<int32_t>> msgIds) {
  if (netHandler == nullptr) { return; }
  const std::vector<int32_t> ids = msgIds ? std::move(*msgIds) : netHandler->HandleMsgIds();
  for (int32_t id : ids) {
    std::vector<INetHandler*>& list = netHandlerDict_[id];
    // An id listed twice in one call also ends here: with {1, 1, 2} the handler is registered for
    // 1 only.
    if (std::find(list.begin(), list.end(), netHandler) != list.end()) {
      LogW::Error("net handlers already has the luaPlug:{0}", detail::LogTypeName(typeid(*netHandler)));
      return;
    }
    list.push_back(netHandler);
  }
}

void SocketManager::UnRegistNetMessages(INetHandler* luaPlugin,
                                        std::optional<std::vector<int32_t>> messageIds) {
  // Unlike registration, giving no ids does not fall back to HandleMsgIds; nothing is removed.
  if (!messageIds) { return; }
  for (int32_t id : *messageIds) {
    auto it = netHandlerDict_.find(id);
    if (it == netHandlerDict_.end()) { continue; }
    // The emptied list stays in the map, so later messages with this id are dropped without the
    // unknown-id warning.
    std::erase(it->second, luaPlugin);
  }
}

std::size_t SocketManager::MsgCount() {
  std::lock_guard lock(queue_mutex_);
  return recMsgs_.size();
}

void SocketManager::Refresh(float /*interval*/) { Update(); }

void SocketManager::HandleSocket(SocketData socketData) {
  // Taken before the item is moved into the queue, since the move takes its body away.
  const std::size_t cost = Cost(socketData);
  std::size_t queued = 0;
  {
    std::lock_guard lock(queue_mutex_);
    queued = queued_bytes_;
    // Connection events always fit: they are what tells the main thread the connection ended.
    if (socketData.IsEvent() || static_cast<int64_t>(queued_bytes_ + cost) <= queue_cap_) {
      queued_bytes_ += cost;
      recMsgs_.push_back(std::move(socketData));
      return;
    }
  }
  LogW::Warning(
      "network receive queue full: {0} bytes queued, message id {1} of {2} bytes would pass the limit of {3} "
      "bytes; closing the connection",
      queued, socketData.msgId, socketData.data.size(), queue_cap_.load());
  // Called after queue_mutex_ is released: Close comes back into HandleSocket to queue the
  // Disconnect event, and that takes the same non-recursive mutex. The event always fits, so this
  // goes no deeper. The message that did not fit is dropped.
  socketClient_->Close(&SocketData::Disconnect);
}

void SocketManager::Update() {
  SocketData first;
  std::size_t remaining = 0;
  bool burst = false;
  {
    std::lock_guard lock(queue_mutex_);
    if (recMsgs_.empty()) { return; }
    first = std::move(recMsgs_.front());
    recMsgs_.pop_front();
    queued_bytes_ -= Cost(first);
    remaining = recMsgs_.size();
    // With 12 items queued, one is taken, 11 remain, and ten more follow, leaving one. With 11
    // queued, ten remain, which is not above the limit, so only one is delivered.
    if (remaining > static_cast<std::size_t>(WARNING_MSG_COUNT)) {
      burst = true;
      for (int i = 0; i < WARNING_MSG_COUNT; ++i) {
        // The cost is subtracted before the move, which empties the body it is computed from.
        queued_bytes_ -= Cost(recMsgs_.front());
        burst_.push_back(std::move(recMsgs_.front()));
        recMsgs_.pop_front();
      }
    }
  }
  if (burst) { LogW::Warning("*********trigger warning msg process!********:{0}", remaining); }
  // Delivery runs without the lock, so the network threads can go on queuing and a handler may
  // itself cause an item to be queued.
  HandleMsg(&first);
  // Handlers may call back into the manager (send, register), never into Update.
  std::vector<SocketData> taken;
  taken.swap(burst_);
  for (const SocketData& d : taken) { HandleMsg(&d); }
  taken.clear();
  if (burst_.empty()) {
    burst_.swap(taken);  // keep the capacity for the next burst
  }
}

void SocketManager::HandleMsg(const SocketData* msg) {
  if (msg == nullptr) { return; }
  if (msg->IsEvent()) {
    LogW::Warning("SocketEvent:{0}", SocketStatusName(msg->status));
    socketEvent.Raise(msg->status);
    return;
  }
  // The tap also sees messages that no handler is registered for, but not connection events.
  if (tap_) { tap_(*msg); }
  auto it = netHandlerDict_.find(msg->msgId);
  if (it == netHandlerDict_.end()) {
    LogW::Warning("unknown net message id:{0} data len:{1} index:{2}", msg->msgId, msg->data.size(),
                  msg->msgIndex);
    return;
  }
  // A copy: a handler may unregister itself or others while it runs.
  const std::vector<INetHandler*> handlers = it->second;
  // A handler unregistered by an earlier one in this loop still gets this message, so it must stay
  // alive until the loop ends.
  for (INetHandler* h : handlers) { h->OnNetMessage(msg->msgId, msg->data); }
}

}  // namespace game
