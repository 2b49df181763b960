// `parapet net --connect HOST:PORT [--send HEX]... [--seconds N]`: a headless client that
// connects to a game server through the gateway, sends the given bytes once connected, and
// prints every delivered message and connection event. No CLI11 here: cli.cpp parses.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace parapet {

struct NetCommandOptions {
  std::string connect;             // HOST:PORT
  std::vector<std::string> sends;  // hex bytes, each sent as given once connected
  double seconds = 3;              // how long to listen after connecting
};

// Boots the client on a headless engine (the data folder and settings are set up by the
// caller) and runs until the time is up or the connection ends. Returns 0, 1 on ConnectError,
// 2 on bad arguments (said on err).
int RunNetCommand(const NetCommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace parapet
