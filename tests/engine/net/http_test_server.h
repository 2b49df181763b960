// A real HTTP or HTTPS server on 127.0.0.1 for the network tests (on a free port, stopped and
// joined at scope end), a throw-away self-signed certificate for the HTTPS cases, and a small
// temporary folder.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include "tests/support/temp_dir.h"  // TempDir, used with these servers

namespace eng::test {

struct TestCert {
  std::shared_ptr<X509> cert;
  std::shared_ptr<EVP_PKEY> key;
  std::string pem;  // the certificate, to trust it as its own authority
};

// A self-signed certificate whose subject alternative names are san ("DNS:x,IP:y").
TestCert MakeSelfSignedCert(const std::string& san);

class TestServer {
 public:
  TestServer();                               // plain HTTP
  explicit TestServer(const TestCert& cert);  // HTTPS with this certificate
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;
  ~TestServer();

  // Routes go in before Start; the server reads them from its own threads.
  httplib::Server& http() { return *server_; }
  // Binds a free port and waits (bounded) until the server accepts connections.
  void Start();
  int port() const { return port_; }
  std::string Url(std::string_view path, std::string_view host = "127.0.0.1") const;

 private:
  std::unique_ptr<httplib::Server> server_;
  bool https_ = false;
  int port_ = -1;
  std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on (bound once, then released).
int ClosedPort();

}  // namespace eng::test
