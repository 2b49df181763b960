// parapet-devserver --port P [--script FILE]: the development game server on 127.0.0.1 until
// interrupted. The script (docs/net.md) runs on every new connection before it serves requests.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "tools/devserver/dev_server.h"

namespace {
// Reads the options, parses the script if one is given, then keeps a DevServer alive until SIGINT
// or SIGTERM. The handler only sets this flag, which is all a signal handler can portably do here,
// and the main loop polls it every 50 ms. Bad arguments or a bad script exit with 2, a server that
// cannot start with 1.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::cerr << "usage: parapet-devserver --port P [--script FILE]\n"
               "  answers id 1 (echo), id 2 (ping) and id 3 (burst); docs/net.md has the frame format\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  // Stays -1 when --port is missing. 0 is a valid choice that lets the system pick.
  int port = -1;
  std::string script_file;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    }
    // Past the help check every option takes a value, so a last argument on its own is an error.
    if (i + 1 >= argc) { return Usage(); }
    if (arg == "--port") {
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || v < 0 || v > 65535) {
        std::cerr << "parapet-devserver: --port " << argv[i] << " is not 0..65535\n";
        return 2;
      }
      port = static_cast<int>(v);
    } else if (arg == "--script") {
      script_file = argv[++i];
    } else {
      return Usage();
    }
  }
  if (port < 0) { return Usage(); }

  std::vector<devserver::Step> steps;
  if (!script_file.empty()) {
    std::ifstream in(script_file, std::ios::binary);
    if (!in) {
      std::cerr << "parapet-devserver: cannot read the script " << script_file << "\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!devserver::ParseScript(text.str(), &steps, &error)) {
      std::cerr << "parapet-devserver: " << script_file << ": " << error << "\n";
      return 2;
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  try {
    devserver::DevServer server(port, std::move(steps),
                                [](const std::string& line) { std::cerr << line << "\n"; });
    // std::endl flushes, so a program reading this through a pipe gets the port at once.
    std::cout << "parapet-devserver listening on 127.0.0.1:" << server.port() << std::endl;
    // Leaving the loop ends the server's scope, and its destructor joins the threads before main
    // returns.
    while (g_stop == 0) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
  } catch (const std::exception& e) {
    std::cerr << "parapet-devserver: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
