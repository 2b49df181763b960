// The network test screen (see net_test_screen.h). It connects through the gateway, as the
// scripted side does, so the frames and events it shows are the client's own delivery path.
#include "client/net/net_test_screen.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <utility>

#include "client/core/game_params.h"
#include "client/net/gateway_manager.h"
#include "client/net/socket_manager.h"
#include "client/net/vo_server_info.h"
#include "client/utils/time_utils.h"
#include "engine/core/engine.h"
#include "engine/core/engine_driver.h"
#include "engine/core/scene_loader.h"
#include "engine/input/input.h"

namespace game {

namespace {

// These fill the fields when the server list is empty or its first entry does not parse.
constexpr const char* kDefaultHost = "127.0.0.1";
constexpr const char* kDefaultPort = "8011";

std::string NowText() {
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  std::string millis = std::to_string(ms % 1000);
  // Pads to three digits: 7 ms gives "7", two zeros go in front, and the text ends in ".007". The
  // remainder of a clock past 1970 has one to three digits, so the count cannot go below zero.
  millis.insert(0, 3 - millis.size(), '0');
  return TimeUtils::TimeFormat(ms) + "." + millis;
}

}  // namespace

std::vector<uint8_t> EncodeNetFrame(int16_t id, const std::string& body) {
  // The length covers the two id bytes and the body, not its own four bytes. For id 1 and "hello"
  // it is 5 + 2 = 7, and the frame is 11 bytes long: 00 00 00 07, 00 01, then the text.
  const auto length = static_cast<uint32_t>(body.size() + 2);
  // Going through the unsigned type keeps the bit pattern of a negative id: -2 becomes 0xFFFE and
  // goes out as ff fe.
  const auto uid = static_cast<uint16_t>(id);
  std::vector<uint8_t> frame(6 + body.size());
  frame[0] = static_cast<uint8_t>(length >> 24);
  frame[1] = static_cast<uint8_t>(length >> 16);
  frame[2] = static_cast<uint8_t>(length >> 8);
  frame[3] = static_cast<uint8_t>(length);
  frame[4] = static_cast<uint8_t>(uid >> 8);
  frame[5] = static_cast<uint8_t>(uid);
  std::copy(body.begin(), body.end(), frame.begin() + 6);
  return frame;
}

std::string QuoteBody(const std::vector<uint8_t>& body, std::size_t max_bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text = "\"";
  // The limit counts body bytes, not characters written: a newline is one byte here but becomes
  // the four characters \x0a.
  for (std::size_t i = 0; i < body.size() && i < max_bytes; ++i) {
    const uint8_t b = body[i];
    if (b == '"' || b == '\\') {
      text += '\\';
      text += static_cast<char>(b);
    } else if (b >= 0x20 && b < 0x7f) {
      text += static_cast<char>(b);
    } else {
      text += "\\x";
      text += digits[b >> 4];
      text += digits[b & 15];
    }
  }
  text += '"';
  // The dots stand outside the closing quote, so they cannot be mistaken for dots in the body.
  if (body.size() > max_bytes) { text += "..."; }
  return text;
}

NetTest* NetTest::Install(bool shown) {
  eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr) { return nullptr; }
  NetTest& screen = eng::EngineDriver<NetTest>(*engine, "[NetTest]");
  if (shown) { screen.Show(); }
  return &screen;
}

void NetTest::Show() {
  // A second Add would overwrite gui_token_, and the first drawer could then no longer be removed.
  if (shown()) { return; }
  if (!defaults_read_) {
    // The first entry of the server list the client would use; the fields stay as typed after.
    defaults_read_ = true;
    host = kDefaultHost;
    port = kDefaultPort;
    const std::vector<std::string> servers = GameParams::SERVER_LIST();
    if (!servers.empty()) {
      if (const std::optional<VOServerInfo> info = VOServerInfo::FromEntry(servers.front())) {
        host = info->ip;
        port = std::to_string(info->port);
      }
    }
  }
  Subscribe();
  // The drawer captures this, so it has to be removed before the component goes; OnDestroy does
  // that through Hide. Hiding removes only the drawer: the subscription stays, and entries keep
  // collecting while the screen is hidden.
  gui_token_ = eng::DebugGuiDrawers::Add([this](eng::DebugGui& gui) { OnGUI(gui); });
}

void NetTest::Hide() {
  if (gui_token_ != 0) { eng::DebugGuiDrawers::Remove(gui_token_); }
  gui_token_ = 0;
}

void NetTest::Update() {
  eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr || !engine->input().GetKeyDown(eng::Key::F3)) { return; }
  if (shown()) {
    Hide();
  } else {
    Show();
  }
}

void NetTest::OnDestroy() {
  // Both steps take back callbacks that point at this object, the GUI drawer first and then the
  // socket subscription.
  Hide();
  Unsubscribe();
  if (eng::Engine* engine = eng::Engine::Current()) { eng::ForgetEngineDriver(*engine, this); }
}

void NetTest::Subscribe() {
  // Show and Connect both come through here. Without this check a second pass would note every
  // event twice and have the handler registration refused with an error.
  if (subscribed_to_ != nullptr) { return; }
  SocketManager* sm = SocketManager::inst();
  subscribed_to_ = sm;
  event_token_ = sm->socketEvent.Add([this](SocketStatus status) { OnSocketEvent(status); });
  sm->RegistNetMessages(this);
}

void NetTest::Unsubscribe() {
  if (subscribed_to_ == nullptr) { return; }
  // At the end of a run the modules may be gone first, the subscription with them.
  if (SocketManager::HasInstance() && SocketManager::inst() == subscribed_to_) {
    // Reached only while the manager subscribed to is still the current one. HasInstance is asked
    // first because inst() would create a new manager just to unsubscribe from it.
    subscribed_to_->socketEvent.Remove(event_token_);
    // The ids are passed explicitly because UnRegistNetMessages does nothing when given none.
    subscribed_to_->UnRegistNetMessages(this, ids_);
  }
  // Cleared even when the old manager is gone, so the next Subscribe attaches to its successor.
  subscribed_to_ = nullptr;
  event_token_ = 0;
}

void NetTest::OnGUI(eng::DebugGui& gui) {
  gui.Label("Network test");
  gui.InputText("Host", host);
  gui.InputText("Port", port);
  if (gui.Button("Connect")) { Connect(); }
  if (gui.Button("Disconnect")) { Disconnect(); }
  gui.InputText("Echo text", echoText);
  if (gui.Button("Send echo")) { SendEcho(); }
  const char* link = link_ == Link::Connected    ? "connected"
                     : link_ == Link::Connecting ? "connecting"
                                                 : "not connected";
  gui.Label(std::string("status: ") + link);
  for (const Entry& e : entries_) { gui.Label("[" + e.time + "] " + e.text); }
}

void NetTest::Connect() {
  // The fields are checked as a server-list entry is, naming the field that is wrong.
  VOServerInfo info;
  // The whole field must be a number: "80x" stops at the x and is refused, an empty field sets ec,
  // and "70000" is refused as out of range.
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), info.port);
  if (ec != std::errc() || end != port.data() + port.size() || info.port < 1 || info.port > 65535) {
    Note("cannot connect: the port \"" + port + "\" is not 1..65535");
    return;
  }
  if (host.find(':') != std::string::npos ||
      !GameParams::SplitServerEntry(host + ":test:1", &info.ip, nullptr, nullptr)) {
    Note("cannot connect: the host \"" + host + "\" is not a host name or IPv4 address");
    return;
  }
  Subscribe();
  // Set before the attempt starts, so that the Connected or ConnectError event overwrites it and
  // not the other way round.
  link_ = Link::Connecting;
  Note("connecting to " + info.ip + ":" + std::to_string(info.port));
  GatewayManager::Inst()->TryConnectServer(info);
}

void NetTest::Disconnect() {
  // Connecting passes this check too, so the button also stops an attempt in progress. link_ is
  // not changed here; it turns Idle when the queued Disconnect event reaches OnSocketEvent.
  if (link_ == Link::Idle) {
    Note("not connected");
    return;
  }
  // The shared event, so the gateway and every subscriber learn of it as of a dropped line.
  SocketManager::inst()->Disconnect(&SocketData::Disconnect);
}

void NetTest::SendEcho() {
  if (link_ != Link::Connected) {
    Note("not connected: echo not sent");
    return;
  }
  // The text goes out without a terminator. An empty text still makes a valid frame: length 2, the
  // id, and no body.
  SocketManager::inst()->SendMessage(EncodeNetFrame(static_cast<int16_t>(kEchoId), echoText));
  const std::vector<uint8_t> body(echoText.begin(), echoText.end());
  Note("sent echo " + QuoteBody(body, kShownBodyBytes) + " (" + std::to_string(body.size()) + " bytes)");
}

void NetTest::OnSocketEvent(SocketStatus status) {
  if (status == SocketStatus::Connected) {
    link_ = Link::Connected;
  } else if (status == SocketStatus::Disconnect || status == SocketStatus::ConnectError) {
    link_ = Link::Idle;
  }
  // Noted for every status, including those that leave link_ as it is.
  Note("event " + SocketStatusName(status));
}

void NetTest::OnNetMessage(int32_t msgId, const std::vector<uint8_t>& msgBody) {
  if (msgId != kEchoId) { return; }
  Note("echo answer " + QuoteBody(msgBody, kShownBodyBytes) + " (" + std::to_string(msgBody.size()) +
       " bytes)");
}

void NetTest::Note(std::string text) {
  entries_.push_back({NowText(), std::move(text)});
  // The 21st entry pushes out the first.
  while (entries_.size() > kMaxEntries) { entries_.pop_front(); }
}

void RegisterNetTestScene() {
  // Registering creates nothing; the screen is made, or an existing one shown, when the loader
  // runs this function.
  eng::SceneLoader::Register(kNetTestScene, [] { NetTest::Install(true); });
}

}  // namespace game
