// A real nginx for the update tests: runs in the foreground with its own prefix, configuration
// and loopback port, serving one folder (Range requests included), stopped at scope end. The
// system's nginx service is never touched. A missing nginx fails the test (scripts/setup
// installs it).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace game::test {

class NginxServer {
 public:
  // Starts nginx on 127.0.0.1 serving root; check ok() (and error()) afterwards.
  NginxServer(const std::filesystem::path& root, const std::filesystem::path& prefix);
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;
  ~NginxServer();

  bool ok() const { return pid_ > 0 && error_.empty(); }
  const std::string& error() const { return error_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int port_ = -1;
  std::string error_;
};

}  // namespace game::test
