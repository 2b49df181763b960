// The development log collection server: accepts the log sink's upload form (a "playerID" field
// and file parts) and stores each file as <dir>/<playerID>/<file name>. Ids and file names must
// be plain names; anything else is refused with 400 and nothing is written. cpp-httplib stays
// inside logserver.cpp.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace parapet {

struct LogServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: a free port (see LogServer::port)
  std::filesystem::path dir;
  size_t max_upload_bytes = size_t{64} << 20;
  // One line per stored file or refused upload; stdout when empty.
  std::function<void(const std::string&)> report;
};

class LogServer {
 public:
  explicit LogServer(LogServerOptions options);
  LogServer(const LogServer&) = delete;
  LogServer& operator=(const LogServer&) = delete;
  ~LogServer();  // Stop()

  // Makes the folder and binds the address; throws std::runtime_error naming the folder or
  // the address when it cannot.
  void Bind();
  // Bind, then serve on a thread of its own (tests).
  void Start();
  // Serves on the calling thread until Stop is called from another thread.
  void Run();
  void Stop();
  int port() const { return port_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// Runs `parapet-logserver --port P --dir D [--host H]`; returns the exit status.
int RunLogServer(int argc, char** argv);

}  // namespace parapet
