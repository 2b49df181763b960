// The hot update's test bed: a shipped folder and a writable folder in a temporary directory,
// a real HTTP server on 127.0.0.1 that serves an update (version file with its length prefix,
// index, file_md5 copies) with Range support and a request log, the update root pointed at it,
// and a headless client engine that runs the checker's tasks until they end.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "client/update/version_checker.h"
#include "client/update/vo_upgrade.h"
#include "engine/task/routine.h"
#include "tests/engine/net/http_test_server.h"
#include "tests/support/client_harness.h"

namespace game::test {

struct ServedFile {
  std::string file;
  std::string bytes;
};

struct Request {
  std::string method;
  std::string path;
  std::string range;
};

class UpdateBed {
 public:
  UpdateBed();
  ~UpdateBed();

  // [SECTION] the shipped folder
  void ShipVersion(const std::string& app, const std::string& res);
  void ShipIndex(const std::vector<ServedFile>& files, bool write_files = true);
  void ShipFile(const std::string& file, const std::string& bytes);

  // Ships content/update_key.pub of a fresh Ed25519 key; from then on ServeVersion and ServeIndex
  // also serve their ".sig" files.
  void EnableSigning();
  static std::string Sign(const std::string& message, void* key);

  // [SECTION] the server
  // The version file as served: the 4-byte little-endian length (prefix_override when >= 0) + XML.
  void ServeVersion(const std::string& app, const std::string& res, const std::string& extra_attributes = {},
                    int32_t prefix_override = -1);
  // res_index.xml with these files, and each file under file_md5. Returns the index XML.
  std::string ServeIndex(const std::vector<ServedFile>& files);
  void Serve(const std::string& path, std::string bytes);
  void Unserve(const std::string& path);
  // Handler consulted first for a path; return true when it answered.
  using Handler = std::function<bool(const httplib::Request&, httplib::Response&)>;
  void Hook(const std::string& path, Handler hook);
  std::vector<Request> Requests() const;
  int CountRequests(const std::string& method, const std::string& path) const;
  std::string Root() const;

  // [SECTION] running
  // Steps frames until the routine ended (bounded by wall-clock time); false when it did not.
  bool Run(eng::Routine routine, double max_seconds = 20.0);
  // CheckUpgrade into a fresh record.
  std::shared_ptr<VOUpgrade> Check();
  bool Update(const std::shared_ptr<VOUpgrade>& status);

  const std::filesystem::path& content() const { return content_; }
  const std::filesystem::path& data() const { return data_; }
  std::filesystem::path upgrade() const { return data_ / "Upgrade"; }
  std::string ReadFile(const std::filesystem::path& path) const;
  ClientHarness& harness() { return *harness_; }

  static std::string VersionXml(const std::string& app, const std::string& res,
                                const std::string& extra = {});
  static std::string IndexXml(const std::vector<ServedFile>& files);
  static std::string Md5(const std::string& bytes);

 private:
  eng::test::TempDir temp_;
  std::filesystem::path content_;
  std::filesystem::path data_;
  std::filesystem::path old_content_;
  std::filesystem::path old_data_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> served_;
  std::map<std::string, Handler> hooks_;
  std::vector<Request> requests_;
  std::unique_ptr<eng::test::TestServer> server_;
  std::unique_ptr<ClientHarness> harness_;
  std::shared_ptr<void> signing_key_;
};

}  // namespace game::test
