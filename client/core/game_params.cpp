// The configured server list behind GameParams::SERVER_LIST.
#include "client/core/game_params.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "client/diagnostics/log_w.h"
#include "engine/platform/config_store.h"

namespace game {

namespace {
bool IsHostName(std::string_view text) {
  // 253 characters is the longest host name DNS allows in text form.
  if (text.empty() || text.size() > 253) { return false; }
  return std::all_of(text.begin(), text.end(), [](char c) {
    // std::isalnum is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the cast.
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '.' || c == '-';
  });
}
}  // namespace

bool GameParams::SplitServerEntry(std::string_view entry, std::string* address, int* port,
                                  std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error != nullptr) { *error = "server entry \"" + std::string(entry) + "\": " + why; }
    return false;
  };
  // The outermost colons delimit the fields, so a label may itself contain colons: "a:b:c:80"
  // gives host "a" and port "80". With a single colon both searches meet at one position and the
  // entry is refused.
  const std::size_t first = entry.find(':');
  const std::size_t last = entry.rfind(':');
  if (first == std::string_view::npos || first == last) { return fail("not of the form address:label:port"); }
  const std::string_view host = entry.substr(0, first);
  const std::string_view port_text = entry.substr(last + 1);
  if (!IsHostName(host)) { return fail("the address is not a host name or IPv4 address"); }
  int value = 0;
  // from_chars reports empty or overflowing text through ec, while the end check refuses trailing
  // characters such as "80x".
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
  if (ec != std::errc() || end != port_text.data() + port_text.size() || value < 1 || value > 65535) {
    return fail("the port is not 1..65535");
  }
  // Outputs are written only once every check has passed, so a refused entry leaves them
  // untouched; null skips an output.
  if (address != nullptr) { *address = std::string(host); }
  if (port != nullptr) { *port = value; }
  return true;
}

std::string GameParams::DefaultServerList() {
  return std::string(kDefaultServerAddress) + ":" + std::string(kServerLabel) + ":" +
         std::to_string(kServerPort);
}

std::vector<std::string> GameParams::SERVER_LIST() {
  const std::string text = eng::ConfigStore::Process().GetString(kServerListKey, DefaultServerList());
  std::vector<std::string> entries;
  std::size_t from = 0;
  // The last entry sets comma to text.size(), so from becomes size + 1 and ends the loop. A
  // trailing comma yields one more, empty entry, which is dropped silently.
  while (from <= text.size()) {
    std::size_t comma = text.find(',', from);
    if (comma == std::string::npos) { comma = text.size(); }
    std::string entry = text.substr(from, comma - from);
    // Only spaces are trimmed; a tab before the address stays and makes the host check fail.
    const auto not_space = entry.find_first_not_of(' ');
    entry = not_space == std::string::npos
                ? std::string()
                : entry.substr(not_space, entry.find_last_not_of(' ') - not_space + 1);
    if (!entry.empty()) {
      std::string error;
      // Called only to validate: the list keeps the whole trimmed text, label included.
      if (SplitServerEntry(entry, nullptr, nullptr, &error)) {
        entries.push_back(std::move(entry));
      } else {
        LogW::Error("GameParams: {0} in the setting {1}; left out", error, std::string(kServerListKey));
      }
    }
    from = comma + 1;
  }
  return entries;
}

}  // namespace game
