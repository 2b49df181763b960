// The net subcommand: frames run on the real clock (about 60 a second) so the socket client's
// per-frame delivery paces the output exactly as in the game.
#include "app/net_command.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <thread>

#include "client/core/singleton.h"
#include "client/game/game.h"
#include "client/net/gateway_manager.h"
#include "client/net/socket_manager.h"
#include "engine/core/engine.h"

namespace parapet {

namespace {

// Longest part of a message's data printed per line, in bytes.
constexpr std::size_t kShownBytes = 16;

// Turns "0aff" into the bytes 0x0A and 0xFF. Empty text is accepted and gives no bytes; after a
// false result, out may hold the pairs read so far.
bool ParseHex(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  if (text.size() % 2 != 0) { return false; }
  for (std::size_t i = 0; i < text.size(); i += 2) {
    uint8_t v = 0;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, v, 16);
    // Both characters must be consumed: "1g" parses as 1 but stops early, and "0x" fails the same
    // way.
    if (ec != std::errc() || end != text.data() + i + 2) { return false; }
    out->push_back(v);
  }
  return true;
}

// 16 bytes give 32 digits; a longer message is cut there and ends in "...".
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < kShownBytes; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  if (bytes.size() > kShownBytes) { text += "..."; }
  return text;
}

}  // namespace

int RunNetCommand(const NetCommandOptions& options, std::ostream& out, std::ostream& err) {
  // Splitting at the last colon keeps colons inside the host: "::1:7000" gives host "::1" and port
  // 7000.
  const std::size_t colon = options.connect.rfind(':');
  int port = 0;
  const std::string host = colon == std::string::npos ? std::string() : options.connect.substr(0, colon);
  const std::string port_text =
      colon == std::string::npos ? std::string() : options.connect.substr(colon + 1);
  // Without a colon the port text is empty, which from_chars reports as an error, so that case
  // needs no test of its own.
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (host.empty() || ec != std::errc() || end != port_text.data() + port_text.size() || port < 1 ||
      port > 65535) {
    err << "parapet net: --connect " << options.connect << ": expected HOST:PORT with a port of 1..65535\n";
    return 2;
  }
  // All the hex is decoded before the engine starts, so a bad argument returns 2 without booting
  // the client.
  std::vector<std::vector<uint8_t>> sends;
  for (const std::string& text : options.sends) {
    sends.emplace_back();
    if (!ParseHex(text, &sends.back())) {
      err << "parapet net: --send " << text << ": not an even number of hex digits\n";
      return 2;
    }
  }

  eng::EngineOptions engine_options;
  engine_options.manual_clock = true;
  eng::Engine engine(engine_options);
  game::BootClient();
  const auto frame_length = std::chrono::microseconds(16667);
  auto next_frame = std::chrono::steady_clock::now();
  const auto run_frame = [&] {
    engine.RunFrame();
    // The target moves by a fixed step instead of being taken from the current time, so a slow
    // frame is made up by shorter sleeps after it.
    next_frame += frame_length;
    std::this_thread::sleep_until(next_frame);
  };
  // The Init state creates the gateway a frame or two after boot.
  for (int i = 0; i < 600 && !game::GatewayManager::HasInstance(); ++i) { run_frame(); }
  int status = 0;
  if (!game::GatewayManager::HasInstance()) {
    err << "parapet net: the client did not start its gateway\n";
    status = 1;
  } else {
    game::SocketManager* sm = game::SocketManager::inst();
    bool ended = false;
    // Subscribed before the connect is requested, so that no event is missed. Any status other
    // than Connected ends the loop below, but only ConnectError changes the exit status.
    const uint64_t token = sm->socketEvent.Add([&](game::SocketStatus s) {
      out << "event " << game::SocketStatusName(s) << "\n";
      if (s == game::SocketStatus::Connected) {
        for (const auto& bytes : sends) {
          sm->SendMessage(bytes);
          out << "sent " << bytes.size() << " bytes\n";
        }
      } else {
        ended = true;
        if (s == game::SocketStatus::ConnectError) { status = 1; }
      }
    });
    sm->SetDeliveryTap([&out](const game::SocketData& d) {
      out << "message id=" << d.msgId << " index=" << d.msgIndex << " len=" << d.data.size()
          << " data=" << Hex(d.data) << "\n";
    });
    out << "connecting to " << host << ":" << port << "\n";
    game::GatewayManager::Inst()->TryConnectServer(game::VOServerInfo{host, port});
    // The connect itself may take its whole limit; listening time counts from then on.
    bool connected = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      run_frame();
      // The deadline is moved once only. With seconds at 3 and a connection after 2 s, listening
      // ends about 5 s after the start, not at the 6 s connect limit.
      if (!connected && game::GatewayManager::Inst()->Status() == game::SocketStatus::Connected) {
        connected = true;
        deadline = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(options.seconds));
      }
    }
    // Whatever is still queued is printed before leaving.
    while (sm->MsgCount() > 0) { sm->Update(); }
    // Both callbacks refer to locals of this function, so they are removed before the teardown
    // below and before those locals go out of scope.
    sm->SetDeliveryTap({});
    sm->socketEvent.Remove(token);
    out.flush();
  }
  engine.Quit();
  engine.world().FlushDestroyed();
  // The singletons are destroyed while the engine object still exists; it goes only when the
  // function returns.
  game::SingletonRegistry::DestroyAll();
  return status;
}

}  // namespace parapet
