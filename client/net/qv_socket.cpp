// The socket client's connection: connect, the read loop, frame cutting and closing. The read
// buffer (MAX_READ bytes) belongs to the transport, which keeps it alive while a read is in
// flight; the bytes of each completed read go to the frame cutter.
#include "client/net/qv_socket.h"

#include <utility>

#include "client/diagnostics/log_w.h"
#include "engine/net/tcp_client.h"
#include "engine/platform/config_store.h"

namespace game {

QvSocket::QvSocket(ISocketHandler* handler) : SocketHandler_(handler) {}

QvSocket::~QvSocket() {
  Close(nullptr);
  // A read handler that closed the connection itself may still be returning through us.
  eng::TcpClient::WaitForHandlers();
}

uint64_t QvSocket::BeginAttempt() {
  // The number Close leaves behind belongs to nobody yet: it becomes the new attempt's.
  Close(nullptr);
  // The new attempt resets the receive state: no handler of an old one may still be in it.
  eng::TcpClient::WaitForHandlers();
  return attempt_;
}

void QvSocket::Connect(const std::string& host, int port, uint64_t attempt) {
  msgIndex_ = 0;
  int64_t frame_cap = eng::ConfigStore::Process().GetInt("net.frame_cap_bytes", kDefaultFrameCap);
  if (frame_cap < 2) { frame_cap = kDefaultFrameCap; }
  frames_.Reset(frame_cap);

  eng::TcpClientOptions options;
  options.connect_timeout_ms = TIMEOUT_CONNECT;
  options.send_timeout_ms = 1000;
  options.receive_timeout_ms = 1000;
  options.receive_buffer_bytes = MAX_READ;
  options.no_delay = true;
  auto client = std::make_shared<eng::TcpClient>(options);
  LogW::Info("network receiveBufferSize:{0}", options.receive_buffer_bytes);
  {
    std::lock_guard report(report_mutex_);
    if (attempt != attempt_) {
      return;  // stopped before it began
    }
    std::lock_guard lock(client_mutex_);
    tcpClient_ = client;
  }

  std::string error;
  switch (client->Connect(host, port, &error)) {
    case eng::TcpConnectResult::Connected:
      OnConnect(attempt, client);
      return;
    case eng::TcpConnectResult::TimedOut:
      if (attempt == attempt_) { LogW::Warning("network socket连接超时"); }
      CloseAttempt(&SocketData::ConnectError, attempt);
      return;
    case eng::TcpConnectResult::Failed:
      if (attempt == attempt_) { LogW::Warning("network socket连接异常: " + error); }
      CloseAttempt(&SocketData::ConnectError, attempt);
      return;
    case eng::TcpConnectResult::Closed:
      return;  // stopped by Close or a new Connect: nothing to report
  }
}

void QvSocket::OnConnect(uint64_t attempt, const std::shared_ptr<eng::TcpClient>& client) {
  {
    std::lock_guard lock(report_mutex_);
    if (attempt != attempt_) { return; }
    mSocketStatus_ = SocketStatus::Connected;
    SocketHandler_->HandleSocket(SocketData::Connected);
  }
  LogW::Debug("network receive buffer of the socket: {0} bytes", client->ReceiveBufferSize());
  client->SetWriteErrorHandler(
      [](const std::string& error) { LogW::Error("network OnWrite--->>>" + error); });
  // Reads start after Connected is queued, so no message can arrive ahead of it.
  client->StartReading(MAX_READ, [this, attempt](std::span<const uint8_t> bytes, const std::string& error) {
    OnRead(attempt, bytes, error);
  });
}

void QvSocket::OnRead(uint64_t attempt, std::span<const uint8_t> bytes, const std::string& error) {
  if (attempt != attempt_) { return; }
  if (!error.empty()) {
    LogW::Info("network socket收取数据异常: " + error);
    CloseAttempt(&SocketData::Disconnect, attempt);
    return;
  }
  if (bytes.empty()) {
    LogW::Info("network socket收到字节小于1");
    CloseAttempt(&SocketData::Disconnect, attempt);
    return;
  }
  const std::string problem = OnReceive(bytes.data(), bytes.size(), attempt);
  if (!problem.empty() && attempt == attempt_) {
    LogW::Info("network socket收取数据异常: " + problem);
    CloseAttempt(&SocketData::Disconnect, attempt);
  }
}

std::string QvSocket::OnReceive(const uint8_t* bytes, std::size_t length, uint64_t attempt) {
  return frames_.Feed({bytes, length}, [this, attempt](int16_t id, std::span<const uint8_t> body) {
    OnReceivedMessage(id, body.data(), body.size(), attempt);
    return attempt == attempt_;  // false: the handler closed the connection
  });
}

void QvSocket::OnReceivedMessage(int32_t msgId, const uint8_t* ms, std::size_t msgLen, uint64_t attempt) {
  SocketData data;
  data.msgId = msgId;
  data.msgIndex = msgIndex_++;
  data.status = SocketStatus::Connecting;
  data.data.assign(ms, ms + msgLen);
  std::lock_guard lock(report_mutex_);
  if (attempt != attempt_) { return; }
  SocketHandler_->HandleSocket(std::move(data));
}

void QvSocket::Report(const SocketData& data, uint64_t attempt) {
  std::lock_guard lock(report_mutex_);
  if (attempt != attempt_) { return; }
  SocketHandler_->HandleSocket(data);
}

void QvSocket::WriteMessage(std::span<const uint8_t> message) {
  const SocketStatus status = mSocketStatus_;
  if (status == SocketStatus::Disconnect || status == SocketStatus::ConnectError) { return; }
  std::shared_ptr<eng::TcpClient> client;
  {
    std::lock_guard lock(client_mutex_);
    client = tcpClient_;
  }
  if (client && client->IsConnected()) {
    client->Write(message);
    return;
  }
  LogW::Error("network socket未连接上,发送数据失败!");
  Close(&SocketData::Disconnect);
}

void QvSocket::Close(const SocketData* data) {
  std::unique_lock lock(report_mutex_);
  CloseLocked(data, lock);
}

void QvSocket::CloseAttempt(const SocketData* data, uint64_t attempt) {
  std::unique_lock lock(report_mutex_);
  if (attempt != attempt_) { return; }
  CloseLocked(data, lock);
}

void QvSocket::CloseLocked(const SocketData* data, std::unique_lock<std::recursive_mutex>& lock) {
  if (data != nullptr) {
    mSocketStatus_ = data->status;
    SocketHandler_->HandleSocket(*data);
  }
  ++attempt_;
  std::shared_ptr<eng::TcpClient> client;
  {
    std::lock_guard client_lock(client_mutex_);
    client.swap(tcpClient_);
  }
  // Outside the report lock: closing waits for the I/O thread, which may be waiting for it.
  lock.unlock();
  if (client) { client->Close(); }
}

}  // namespace game
