// The hot update's test bed (see update_test_support.h).
#include "tests/client/update/update_test_support.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "client/core/singleton.h"
#include "client/update/update_files.h"
#include "client/update/version_setting.h"
#include "engine/platform/config_store.h"
#include "engine/platform/paths.h"
#include "engine/task/routine_runner.h"

namespace game::test {

namespace fs = std::filesystem;

namespace {

// Gives a test its own content and data folders, an HTTP server and a client that is not booted
// yet. Ship calls write into the content folder as if installed, while Serve calls fill a map that
// the server answers from. The server handles requests on its own threads, so the served files,
// hooks and request list are shared under one mutex. EnableSigning has to come before ServeVersion
// and ServeIndex, because they add signatures only once a key exists. Check, Update and Run then
// step the client's routines on the test's thread.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace

// The old paths are read in the initialiser list, before the body replaces them, so that the
// destructor can put them back. The server starts before its address is stored as the update root,
// and the harness comes last, when paths and root are in place.
UpdateBed::UpdateBed()
    : content_(temp_.root() / "content"),
      data_(temp_.root() / "data"),
      old_content_(eng::Paths::ContentPath()),
      old_data_(eng::Paths::PersistentDataPath()) {
  fs::create_directories(content_);
  fs::create_directories(data_);
  eng::Paths::SetContentPath(content_);
  eng::Paths::SetPersistentDataPath(data_);
  server_ = std::make_unique<eng::test::TestServer>();
  server_->http().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    Handler hook;
    {
      std::lock_guard lock(mutex_);
      // Recorded before any lookup, so requests that end in 404 are counted too.
      requests_.push_back({req.method, req.path, req.get_header_value("Range")});
      // The hook is copied under the lock and called after it is released. A hook may then take
      // its time or call Serve or Requests, which lock the same mutex.
      if (auto it = hooks_.find(req.path); it != hooks_.end()) { hook = it->second; }
    }
    // A hook that returns true has answered the request itself; false falls through to the served
    // files.
    if (hook && hook(req, res)) { return; }
    std::lock_guard lock(mutex_);
    auto it = served_.find(req.path);
    if (it == served_.end()) {
      res.status = 404;
      return;
    }
    res.set_content(it->second, "application/octet-stream");
  });
  server_->Start();
  eng::ConfigStore::Process().Set(VersionSetting::kUpdateRootKey, Root());
  harness_ = std::make_unique<ClientHarness>(ClientHarnessOptions{.boot = false});
}

UpdateBed::~UpdateBed() {
  // The client goes before the server it may still be talking to, and the server before the
  // members its handler uses.
  harness_.reset();
  server_.reset();
  eng::ConfigStore::Process().Erase(VersionSetting::kUpdateRootKey);
  eng::Paths::SetContentPath(old_content_);
  eng::Paths::SetPersistentDataPath(old_data_);
}

std::string UpdateBed::Md5(const std::string& bytes) { return update_files::Md5OfBytes(bytes); }

// The extra text is pasted in as it stands, so callers pass complete attributes such as
// notice="...".
std::string UpdateBed::VersionXml(const std::string& app, const std::string& res, const std::string& extra) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Upgrade app_version=\"" + app + "\" res_version=\"" +
         res + "\" " + extra + " />\n";
}

// Size and MD5 are computed from the bytes: a file holding "b2" gets size="2". Names are not
// escaped, so they must be valid inside an XML attribute.
std::string UpdateBed::IndexXml(const std::vector<ServedFile>& files) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root><Resources>\n";
  for (const ServedFile& f : files) {
    xml += "<Res file=\"" + f.file + "\" size=\"" + std::to_string(f.bytes.size()) + "\" md5=\"" +
           Md5(f.bytes) + "\"/>\n";
  }
  return xml + "</Resources></Root>\n";
}

// Makes a new Ed25519 pair, keeps the private half for Sign and ships the public half as
// update_key.pub.
void UpdateBed::EnableSigning() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  ASSERT_NE(key, nullptr);
  // The deleter is needed because a pointer to void does not know how to free an OpenSSL key.
  signing_key_ = std::shared_ptr<void>(key, [](void* k) { EVP_PKEY_free(static_cast<EVP_PKEY*>(k)); });
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, key);
  char* data = nullptr;
  // The returned pointer refers to memory inside the BIO, so the text is copied into a string
  // before the BIO is freed.
  const long n = BIO_get_mem_data(bio, &data);
  ShipFile("update_key.pub", std::string(data, static_cast<size_t>(n)));
  BIO_free(bio);
}

// Ed25519 signs the whole message in one call without a separate digest, and the result fills the
// 64-byte buffer exactly.
std::string UpdateBed::Sign(const std::string& message, void* key) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::string signature(64, '\0');
  size_t n = signature.size();
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key));
  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &n,
                 reinterpret_cast<const unsigned char*>(message.data()), message.size());
  EVP_MD_CTX_free(ctx);
  return signature;
}

void UpdateBed::ShipVersion(const std::string& app, const std::string& res) {
  Write(content_ / "version.xml", VersionXml(app, res));
}

// With write_files off only the index is written, which describes files that are listed but not
// present.
void UpdateBed::ShipIndex(const std::vector<ServedFile>& files, bool write_files) {
  Write(content_ / "res_index.xml", IndexXml(files));
  if (write_files) {
    for (const ServedFile& f : files) { ShipFile(f.file, f.bytes); }
  }
}

void UpdateBed::ShipFile(const std::string& file, const std::string& bytes) { Write(content_ / file, bytes); }

void UpdateBed::ServeVersion(const std::string& app, const std::string& res, const std::string& extra,
                             int32_t prefix_override) {
  const std::string xml = VersionXml(app, res, extra);
  // A negative override means the true length; zero or more declares that number instead, so a
  // test can serve a length that does not match.
  const auto n =
      static_cast<uint32_t>(prefix_override >= 0 ? prefix_override : static_cast<int32_t>(xml.size()));
  std::string bytes;
  // The lowest byte goes first: a length of 300 becomes 2C 01 00 00. The signature below covers
  // the XML without these four bytes.
  for (int i = 0; i < 4; ++i) { bytes += static_cast<char>((n >> (8 * i)) & 0xFF); }
  Serve("/version.xml", bytes + xml);
  if (signing_key_) { Serve("/version.xml.sig", Sign(xml, signing_key_.get())); }
}

std::string UpdateBed::ServeIndex(const std::vector<ServedFile>& files) {
  const std::string xml = IndexXml(files);
  Serve("/res_index.xml", xml);
  if (signing_key_) { Serve("/res_index.xml.sig", Sign(xml, signing_key_.get())); }
  // Each file is served under its name plus "_" and its MD5, the same hash that IndexXml wrote for
  // it.
  for (const ServedFile& f : files) { Serve("/" + f.file + "_" + Md5(f.bytes), f.bytes); }
  return xml;
}

void UpdateBed::Serve(const std::string& path, std::string bytes) {
  std::lock_guard lock(mutex_);
  served_[path] = std::move(bytes);
}

void UpdateBed::Unserve(const std::string& path) {
  std::lock_guard lock(mutex_);
  served_.erase(path);
}

void UpdateBed::Hook(const std::string& path, Handler hook) {
  std::lock_guard lock(mutex_);
  hooks_[path] = std::move(hook);
}

// Returns a copy made under the lock, so callers can walk it while the server keeps adding
// requests.
std::vector<Request> UpdateBed::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int UpdateBed::CountRequests(const std::string& method, const std::string& path) const {
  int n = 0;
  // Works on the copy from Requests, so it takes no lock of its own.
  for (const Request& r : Requests()) { n += (r.method == method && r.path == path) ? 1 : 0; }
  return n;
}

std::string UpdateBed::Root() const { return server_->Url(""); }

// Runs the routine on a temporary object and steps the client until it finishes. Returns false
// when max_seconds of wall-clock time pass first; the routine advances only through these steps.
bool UpdateBed::Run(eng::Routine routine, double max_seconds) {
  eng::GameObject* go = eng::GameObject::Create("test task");
  auto* runner = go->AddComponent<eng::RoutineRunner>();
  const eng::RoutineHandle handle = runner->StartCoroutine(std::move(routine));
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
  while (runner->IsRunning(handle)) {
    if (std::chrono::steady_clock::now() > until) { return false; }
    harness_->Step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  eng::GameObject::Destroy(go);
  return true;
}

std::shared_ptr<VOUpgrade> UpdateBed::Check() {
  auto status = std::make_shared<VOUpgrade>();
  // The routine writes its result into status. A timeout marks the test as failed but still
  // returns the object, so the result is never null.
  EXPECT_TRUE(Run(VersionChecker::Inst()->CheckUpgrade(status)));
  return status;
}

// Expects the status that Check filled in, and returns false on a timeout; the outcome of the
// update itself is not part of this result.
bool UpdateBed::Update(const std::shared_ptr<VOUpgrade>& status) {
  return Run(VersionChecker::Inst()->UpdateResource(status));
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string UpdateBed::ReadFile(const fs::path& path) const {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace game::test
