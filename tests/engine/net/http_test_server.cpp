// The network tests' server, certificate and temporary folder: see http_test_server.h.
#include "tests/engine/net/http_test_server.h"

#include "tests/support/loopback_port.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>

namespace eng::test {

TestCert MakeSelfSignedCert(const std::string& san) {
  static std::atomic<long> serial{1};
  TestCert out;
  out.key.reset(EVP_EC_gen("P-256"), EVP_PKEY_free);
  out.cert.reset(X509_new(), X509_free);
  if (!out.key || !out.cert) { throw std::runtime_error("test certificate: key or certificate not made"); }
  X509* x = out.cert.get();
  // The field counts from zero, so 2 means X.509 v3, the version that may carry extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
  X509_set_pubkey(x, out.key.get());
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("parapet test"),
                             -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is both issuer and subject here; the "hash" extension reads its public key, so
  // X509_set_pubkey has to come earlier.
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, san},
                                   std::pair{NID_basic_constraints, std::string("critical,CA:TRUE")},
                                   std::pair{NID_subject_key_identifier, std::string("hash")}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext == nullptr) { throw std::runtime_error("test certificate: extension " + value + " refused"); }
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signed last, because the signature covers the fields and extensions set above.
  if (X509_sign(x, out.key.get(), EVP_sha256()) == 0) {
    throw std::runtime_error("test certificate: signing failed");
  }
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, x);
  char* data = nullptr;
  // data points into the BIO's own buffer, so the text is copied before BIO_free.
  const long len = BIO_get_mem_data(bio, &data);
  out.pem.assign(data, static_cast<size_t>(len));
  BIO_free(bio);
  return out;
}

TestServer::TestServer() : server_(std::make_unique<httplib::Server>()) {}

TestServer::TestServer(const TestCert& cert)
    : server_(std::make_unique<httplib::SSLServer>(cert.cert.get(), cert.key.get())), https_(true) {}

TestServer::~TestServer() {
  // stop() makes listen_after_bind return, which lets join end; a server that was never started
  // has no thread to join.
  server_->stop();
  if (thread_.joinable()) { thread_.join(); }
}

void TestServer::Start() {
  server_->set_keep_alive_timeout(1);
  port_ = server_->bind_to_any_port("127.0.0.1");
  ASSERT_GT(port_, 0) << "test server: no free port on 127.0.0.1";
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits at most 1000 × 5 ms, about 5 s, and leaves early once the server runs.
  for (int i = 0; i < 1000 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(server_->is_running()) << "test server did not start";
}

std::string TestServer::Url(std::string_view path, std::string_view host) const {
  return std::string(https_ ? "https://" : "http://") + std::string(host) + ":" + std::to_string(port_) +
         std::string(path);
}

int ClosedPort() { return UnusedLoopbackPort(); }

}  // namespace eng::test
