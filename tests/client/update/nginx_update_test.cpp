// The whole hot update as a team ships it: parapet-publish makes a signed update folder from
// the content with one table changed, a real nginx serves it, and the client's start-up takes
// it and plays with the changed table. Tampered folders (a bad or missing signature, a signed
// index entry aimed outside the folder) are refused, the client starts with what it has, and
// nothing is written outside its folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "app_settings/global_settings.h"
#include "client/game/game_manager.h"
#include "client/update/update_path_mapper.h"
#include "client/update/version_setting.h"
#include "engine/audio/audio_system.h"
#include "engine/drivers/null/virtual_audio_device.h"
#include "engine/platform/config_store.h"
#include "engine/platform/paths.h"
#include "engine/ui/ui_config.h"
#include "tests/client/update/nginx_server.h"
#include "tests/client/update/update_test_support.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

// Plays a published update end to end, then three tampered variants of it. SetUp makes a key pair,
// a shipped tree and a signed "pristine" update, and starts nginx on a folder that is still empty.
// For each case the test refills that folder from pristine, tampers with it, and lets StartClient
// boot a new client against it. One number from the global table, 2.25 or 1.5, tells whether the
// update or the shipped content is being played.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs the publisher through the shell, so paths in args must go through Q. Zero means success;
// standard output is dropped, but error output stays visible in the test log.
int Publish(const std::string& args) {
  return std::system((std::string("\"") + PARAPET_PUBLISH + "\" " + args + " > /dev/null").c_str());
}

std::string Q(const fs::path& p) { return "\"" + p.string() + "\""; }

// Signs with the publisher's own private key, so a forged file can carry a valid signature. An
// Ed25519 signature is 64 bytes long, and OpenSSL takes no digest for it, hence the null arguments
// and the single one-shot call.
std::string SignWith(const fs::path& key_file, const std::string& message) {
  FILE* f = std::fopen(key_file.c_str(), "r");
  EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::string sig(64, '\0');
  size_t n = sig.size();
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &n,
                 reinterpret_cast<const unsigned char*>(message.data()), message.size());
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return sig;
}

// Puts the length in front as four bytes, lowest first: 300 is 0x12C and becomes 2C 01 00 00.
std::string Prefixed(const std::string& xml) {
  const auto n = static_cast<uint32_t>(xml.size());
  std::string out;
  for (int i = 0; i < 4; ++i) { out += static_cast<char>((n >> (8 * i)) & 0xFF); }
  return out + xml;
}

// Lists one level only, without descending, and as a set, so directory order does not matter.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) { names.insert(e.path().filename().string()); }
  return names;
}

class NginxUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A virtual device lets the client start on machines without sound hardware.
    eng::AudioSystem::SetDefaultDeviceFactory([] { return std::make_unique<eng::VirtualAudioDevice>(); });
    const fs::path root = temp_.root();
    shipped_ = root / "shipped";
    fs::copy(PARAPET_CONTENT_DIR, shipped_, fs::copy_options::recursive);
    ASSERT_EQ(Publish("--keygen " + Q(root / "key")), 0);
    // The private key must give no permission to group or others.
    EXPECT_EQ(fs::status(root / "key").permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    // The public key has to be in the shipped tree before that tree is published and copied to
    // "changed", so that both carry it.
    fs::copy_file(root / "key.pub", shipped_ / "update_key.pub");
    // What the client ships: its own index and version file, made by the publisher.
    ASSERT_EQ(Publish(Q(shipped_) + " " + Q(root / "pub1") + " --app-version 1.0 --res-version 1.0"), 0);
    // Without overwrite_existing the copy would throw on files that the shipped tree already has.
    fs::copy(root / "pub1/ship", shipped_, fs::copy_options::overwrite_existing);
    // The update: the same content with global.k changed, signed.
    const fs::path changed = root / "changed";
    fs::copy(shipped_, changed, fs::copy_options::recursive);
    std::string table = Slurp(changed / "Config/global.k");
    // The newline and the tabs pin the match to the whole value in row 1. The pattern is seven
    // characters long, which is the count that replace takes out.
    const size_t at = table.find("\n1\t1.5\t");
    ASSERT_NE(at, std::string::npos);
    table.replace(at, 7, "\n1\t2.25\t");
    Spit(changed / "Config/global.k", table);
    pristine_ = root / "pristine";
    // The resource version rises from 1.0 to 1.1 while the app version stays the same, so there
    // are only resources to update.
    ASSERT_EQ(Publish(Q(changed) + " " + Q(pristine_) +
                      " --app-version 1.0 --res-version 1.1 --notice \"New!\" --key " + Q(root / "key")),
              0);
    www_ = root / "www";
    fs::create_directories(www_);
    // The served folder may be empty now and be refilled later, so one nginx lasts through all the
    // cases.
    nginx_ = std::make_unique<NginxServer>(www_, root / "nginx");
    ASSERT_TRUE(nginx_->ok()) << nginx_->error();
  }
  void TearDown() override {
    // The server stops while its folders still exist, since temp_ outlives TearDown. The calls
    // after it reset process-wide state that would otherwise reach the next test.
    nginx_.reset();
    RemoveUpdatePathMapper();
    eng::AudioSystem::SetDefaultDeviceFactory({});
    eng::ui::UIConfig::Reset();
  }

  // A fresh client (its own empty writable folder) against the served folder, run to the Lobby.
  void StartClient(float expected_hide_time, const char* what) {
    UpdateBed bed;
    // The bed's constructor pointed the content path at its own empty folder and the update root
    // at its own test server. Both are replaced here, after the bed exists and before Boot.
    eng::Paths::SetContentPath(shipped_);
    eng::ConfigStore::Process().Set(VersionSetting::kUpdateRootKey, nginx_->Url());
    bed.harness().Boot();
    bool lobby = false;
    // The limit is wall-clock time because downloads from nginx take real time, however many steps
    // are run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!lobby && std::chrono::steady_clock::now() < until) {
      bed.harness().Step();
      lobby = GameManager::Inst()->CurrentType() == TypeStateGame::Lobby;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    ASSERT_TRUE(lobby) << what;
    EXPECT_FLOAT_EQ(AppSettings::GlobalSetting::shoot_ui_hide_time_(), expected_hide_time) << what;
    // Any value but the shipped 1.5 means that the update was expected to apply, so the log must
    // mention the signature check; otherwise it must report a refusal.
    if (expected_hide_time != 1.5F) {
      EXPECT_TRUE(bed.harness().LogContains("signature of")) << what;
    } else {
      EXPECT_TRUE(bed.harness().LogContains("refused")) << what;
    }
    // Nothing beside the writable folder, nothing in the served or shipped trees.
    EXPECT_EQ(Names(bed.data().parent_path()), (std::set<std::string>{"content", "data"})) << what;
    EXPECT_EQ(Names(temp_.root()), (std::set<std::string>{"changed", "key", "key.pub", "nginx", "pristine",
                                                          "pub1", "shipped", "www"}))
        << what;
    // Removes the mapping to this client's downloaded files, so that the next case starts from the
    // shipped ones.
    RemoveUpdatePathMapper();
  }

  eng::test::TempDir temp_;
  fs::path shipped_;
  fs::path pristine_;
  fs::path www_;
  std::unique_ptr<NginxServer> nginx_;
};

TEST_F(NginxUpdateTest, PublishedUpdateIsPlayedAndTamperedOnesAreRefused) {
  struct Case {
    const char* what;
    std::function<void()> tamper;
    float hide_time;
  };
  const std::vector<Case> cases = {
      {"the signed update", [] {}, 2.25F},
      {"a bad version file signature", [&] { Spit(www_ / "version.xml.sig", std::string(64, '\x01')); },
       1.5F},
      {"a missing index signature", [&] { fs::remove(www_ / "res_index.xml.sig"); }, 1.5F},
      {"a signed index entry aimed outside the folder",
       [&] {
         // Everything around the bad entry is made consistent again: the index is signed, its new
         // MD5 goes into the version file, and that is signed too. The path is then the one thing
         // left to refuse.
         std::string index = Slurp(www_ / "res_index.xml");
         const std::string evil =
             "<Res file=\"../../escape\" size=\"4\" md5=\"" + UpdateBed::Md5("evil") + "\" />\n";
         index.insert(index.find("    <Res "), "    " + evil);
         Spit(www_ / "res_index.xml", index);
         Spit(www_ / "res_index.xml.sig", SignWith(temp_.root() / "key", index));
         const std::string version =
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Upgrade app_version=\"1.0\" "
             "res_version=\"1.1\" riMD5=\"" +
             UpdateBed::Md5(index) + "\" />\n";
         Spit(www_ / "version.xml", Prefixed(version));
         // The signature covers the XML alone, without the four length bytes that Prefixed adds to
         // the served file.
         Spit(www_ / "version.xml.sig", SignWith(temp_.root() / "key", version));
       },
       1.5F},
  };
  for (const Case& c : cases) {
    // Starting again from pristine keeps one case's damage out of the next.
    fs::remove_all(www_);
    fs::copy(pristine_, www_, fs::copy_options::recursive);
    c.tamper();
    // An ASSERT inside StartClient only returns from StartClient; this wrapper makes it end the
    // loop as well.
    ASSERT_NO_FATAL_FAILURE(StartClient(c.hide_time, c.what));
  }
}

}  // namespace
}  // namespace game::test
