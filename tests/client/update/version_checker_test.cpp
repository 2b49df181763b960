// The version checker against a real HTTP server on 127.0.0.1: first run, verdicts, resumed
// downloads, retries, hostile indexes and damaged records.
#include <gtest/gtest.h>
#include <memory>

#include <chrono>
#include <fstream>
#include <thread>

#include "client/update/update_files.h"
#include "client/update/version_download_functions.h"
#include "client/update/version_runtime.h"
#include "engine/platform/config_store.h"
#include "tests/client/update/update_test_support.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

const std::vector<ServedFile> kShipped = {{"Config/a.k", "alpha\n"}, {"Config/b.k", "beta\n"}};

class VersionCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bed.ShipVersion("1.0", "1.0");
    bed.ShipIndex(kShipped);
  }
  std::string RecordedResVersion() {
    pugi::xml_document doc;
    update_files::LoadXml(bed.upgrade() / "client_verion.xml", doc, nullptr);
    return doc.child("Upgrade").attribute("res_version").value();
  }
  UpdateBed bed;
};

TEST_F(VersionCheckerTest, FirstRunCopiesBothRecordsFromTheShippedFiles) {
  bed.ServeVersion("1.0", "1.0");
  bed.ServeIndex(kShipped);
  const auto status = bed.Check();
  EXPECT_EQ(status->status, EClientStatus::OK);
  EXPECT_EQ(bed.ReadFile(bed.upgrade() / "client_verion.xml"), bed.ReadFile(bed.content() / "version.xml"));
  EXPECT_EQ(bed.ReadFile(bed.upgrade() / "cri.xml"), bed.ReadFile(bed.content() / "res_index.xml"));
  // The stored version file holds only the XML after the prefix.
  EXPECT_EQ(bed.ReadFile(bed.upgrade() / "version.xml"), UpdateBed::VersionXml("1.0", "1.0"));
  EXPECT_TRUE(
      bed.harness().LogInOrder({"start", "Prepare local info", "Prepare remote info", "Client status: OK"}));
}

TEST_F(VersionCheckerTest, VerdictsFromTheServersVersionFile) {
  // Lowest app version above ours: a new client, whatever the resources.
  bed.ServeVersion("1.1", "2.0",
                   "updateUrl=\"https://store.example/app\" updateMD5=\"abc\" notice=\"  hello  \"");
  bed.ServeIndex({{"Config/a.k", "changed\n"}});
  auto status = bed.Check();
  EXPECT_EQ(status->status, EClientStatus::NeedNewClient);
  EXPECT_EQ(status->clientUrl, "https://store.example/app");
  EXPECT_EQ(status->clientMD5, "abc");
  EXPECT_EQ(status->notice, "hello");
  EXPECT_EQ(status->lowestAppVersion.ToString(), "1.1");

  // Newer resources, but the server index equals ours and every file is in place: OK at once,
  // and the record now says 1.2.
  bed.ServeVersion("1.0", "1.2");
  bed.ServeIndex(kShipped);
  status = bed.Check();
  EXPECT_EQ(status->status, EClientStatus::OK);
  EXPECT_EQ(RecordedResVersion(), "1.2");
  EXPECT_EQ(VersionRuntime::Inst()->clientResVersion.ToString(), "1.2");

  // The server is older than what we have: OK, nothing compared.
  bed.harness().ClearLog();
  bed.ServeVersion("1.0", "1.0");
  status = bed.Check();
  EXPECT_EQ(status->status, EClientStatus::OK);
  EXPECT_FALSE(bed.harness().LogContains("CompareRIFiles start"));
  EXPECT_EQ(RecordedResVersion(), "1.2");
}

TEST_F(VersionCheckerTest, UpdateFetchesTheDifferingFilesAndRecordsThem) {
  const std::vector<ServedFile> server = {
      {"Config/a.k", "alpha\n"}, {"Config/b.k", "beta two\n"}, {"Lua/new.lua", "x=1"}};
  bed.ServeVersion("1.0", "1.1");
  bed.ServeIndex(server);
  auto status = bed.Check();
  ASSERT_EQ(status->status, EClientStatus::NeedResources);
  ASSERT_EQ(status->diffResEle.size(), 2U);
  EXPECT_EQ(status->downloadSize, 9 + 3);
  int progress_calls = 0;
  ASSERT_TRUE(bed.Run(VersionChecker::Inst()->UpdateResource(status, [&](VOUpgrade& s) {
    ++progress_calls;
    EXPECT_LE(s.currentFileDownloadedSize, s.currentFileTotalSize);
  })));
  EXPECT_EQ(status->status, EClientStatus::OK);
  EXPECT_EQ(status->downloadFileNum, 2);
  EXPECT_GT(progress_calls, 0);
  EXPECT_EQ(bed.ReadFile(bed.data() / ("Lua/new.lua_" + UpdateBed::Md5("x=1"))), "x=1");
  EXPECT_EQ(RecordedResVersion(), "1.1");
  EXPECT_EQ(VersionRuntime::Inst()->dictMD5["Config/b.k"], UpdateBed::Md5("beta two\n"));
  EXPECT_FALSE(fs::exists(bed.upgrade() / "download.tmp"));
  // The next check finds nothing to do.
  EXPECT_EQ(bed.Check()->status, EClientStatus::OK);
}

TEST_F(VersionCheckerTest, RestartInTheMiddleOfTheThirdOfFiveResumesItWithARangeRequest) {
  std::vector<ServedFile> files;
  for (int i = 1; i <= 5; ++i) {
    files.push_back({"R/f" + std::to_string(i), std::string(static_cast<size_t>(30000 + i), char('a' + i))});
  }
  bed.ServeVersion("1.0", "2.0");
  const std::string index = bed.ServeIndex(files);
  // What a process stopped during the third file leaves: two files done and recorded, the third
  // marked as downloading with part of it in download.tmp.
  auto status = bed.Check();
  ASSERT_EQ(status->diffResEle.size(), 5U);
  {
    pugi::xml_document cri;
    update_files::LoadXml(bed.upgrade() / "cri.xml", cri, nullptr);
    pugi::xml_document sri;
    update_files::ParseXml(index, "index", sri, nullptr);
    pugi::xml_node resources = cri.child("Root").child("Resources");
    int n = 0;
    for (pugi::xml_node res : sri.child("Root").child("Resources").children("Res")) {
      ++n;
      if (n <= 2) {
        resources.append_copy(res);
        std::ofstream(bed.data() /
                      (std::string(res.attribute("file").value()) + "_" + res.attribute("md5").value()))
            << files[static_cast<size_t>(n - 1)].bytes;
      } else if (n == 3) {
        cri.child("Root").append_child("Downloading").append_copy(res);
      }
    }
    fs::create_directories(bed.data() / "R");
    for (int i = 0; i < 2; ++i) {
      std::ofstream out(bed.data() / (files[static_cast<size_t>(i)].file + "_" +
                                      UpdateBed::Md5(files[static_cast<size_t>(i)].bytes)),
                        std::ios::binary);
      out << files[static_cast<size_t>(i)].bytes;
    }
    ASSERT_TRUE(update_files::SaveXmlAtomic(cri, bed.upgrade() / "cri.xml", nullptr));
    std::ofstream(bed.upgrade() / "download.tmp", std::ios::binary) << files[2].bytes.substr(0, 12345);
  }
  SingletonRegistry::DestroyAll();  // the restart
  status = bed.Check();
  ASSERT_EQ(status->status, EClientStatus::NeedResources);
  ASSERT_EQ(status->diffResEle.size(), 3U);
  EXPECT_EQ(status->diffResEle[0].file(), "R/f3");
  ASSERT_TRUE(bed.Update(status));
  EXPECT_EQ(status->status, EClientStatus::OK);
  EXPECT_EQ(status->downloadFileNum, 3);
  const std::string third = "/R/f3_" + UpdateBed::Md5(files[2].bytes);
  bool ranged = false;
  for (const Request& r : bed.Requests()) {
    ranged |= r.method == "GET" && r.path == third && r.range == "bytes=12345-";
  }
  EXPECT_TRUE(ranged);
  EXPECT_EQ(bed.CountRequests("GET", "/R/f1_" + UpdateBed::Md5(files[0].bytes)), 0);
  EXPECT_EQ(bed.ReadFile(bed.data() / ("R/f3_" + UpdateBed::Md5(files[2].bytes))), files[2].bytes);
  EXPECT_TRUE(bed.harness().LogContains("Try resume R/f3"));
}

TEST_F(VersionCheckerTest, ShortVersionFileFailsAndIsTriedThreeTimes) {
  const std::string xml = UpdateBed::VersionXml("1.0", "2.0");
  bed.ServeVersion("1.0", "2.0", {}, static_cast<int32_t>(xml.size() + 1));  // prefix says one byte more
  const auto status = bed.Check();
  EXPECT_EQ(status->status, EClientStatus::Error);
  EXPECT_EQ(bed.CountRequests("GET", "/version.xml"), 3);
  EXPECT_TRUE(bed.harness().LogContains("Size check failed, invalid file size:"));
  EXPECT_TRUE(bed.harness().LogContains("Remote file is not ready yet."));
  EXPECT_FALSE(bed.harness().LogContains("Download successs"));
  EXPECT_FALSE(fs::exists(bed.upgrade() / "version.xml"));  // a failed download replaces nothing
}

TEST_F(VersionCheckerTest, MissingFileGetsOneAttemptAndUpperCaseDigestsNeverMatch) {
  bed.ServeVersion("1.0", "2.0");
  bed.harness().Step();
  auto ret = std::make_shared<Ref<bool>>(true);
  ASSERT_TRUE(bed.Run(
      VersionDownloadFunctions::Download_BS(ret, bed.Root() + "/missing", bed.data() / "t", "", 2, {})));
  EXPECT_FALSE(ret->Value());
  EXPECT_EQ(bed.CountRequests("HEAD", "/missing"), 1);
  EXPECT_EQ(bed.CountRequests("GET", "/missing"), 0);

  const std::string bytes = "digest me";
  bed.Serve("/d", bytes);
  std::string upper = UpdateBed::Md5(bytes);
  for (char& c : upper) { c = static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
  ASSERT_TRUE(
      bed.Run(VersionDownloadFunctions::Download_BS(ret, bed.Root() + "/d", bed.data() / "u", upper, 2, {})));
  EXPECT_FALSE(ret->Value());
  EXPECT_EQ(bed.CountRequests("GET", "/d"),
            3);  // each failed digest drops the file, so each attempt fetches it
  ASSERT_TRUE(bed.Run(VersionDownloadFunctions::Download_BS(ret, bed.Root() + "/d", bed.data() / "u",
                                                            UpdateBed::Md5(bytes), 2, {})));
  EXPECT_TRUE(ret->Value());
}

TEST_F(VersionCheckerTest, ServerThatIgnoresRangesOrSendsTooMuch) {
  const std::string bytes(50000, 'z');
  // A 200 answer to the range request rewrites the partial file: the result is the whole file.
  bed.Serve("/whole", bytes);
  bed.Hook("/whole", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "GET") { return false; }
    res.status = 200;
    res.set_content(bytes, "application/octet-stream");
    return true;
  });
  std::ofstream(bed.data() / "w", std::ios::binary) << bytes.substr(0, 100);
  auto ret = std::make_shared<Ref<bool>>(false);
  ASSERT_TRUE(bed.Run(VersionDownloadFunctions::Download_BS(ret, bed.Root() + "/whole", bed.data() / "w",
                                                            UpdateBed::Md5(bytes), 2, {})));
  EXPECT_TRUE(ret->Value());
  EXPECT_EQ(bed.ReadFile(bed.data() / "w"), bytes);

  // A body longer than the index's size is cut there and fails.
  bed.Serve("/long", bytes);
  ASSERT_TRUE(bed.Run(VersionDownloadFunctions::Download_BS(
      ret, bed.Root() + "/long", bed.data() / "l", UpdateBed::Md5(bytes.substr(0, 1000)), 0, {}, 1000)));
  EXPECT_FALSE(ret->Value());
  EXPECT_LE(fs::exists(bed.data() / "l") ? fs::file_size(bed.data() / "l") : 0U, 1000U);
}

TEST_F(VersionCheckerTest, HostileIndexWritesNothingOutsideTheWritableFolder) {
  const std::string md5 = UpdateBed::Md5("evil");
  bed.ServeVersion("1.0", "2.0");
  const std::vector<std::string> names = {"../x", "/etc/x" /* absolute */, "a\\..\\..\\x", "C:/x"};
  for (const std::string& name : names) {
    std::string index =
        "<Root><Resources><Res file=\"" + name + "\" size=\"4\" md5=\"" + md5 + "\"/></Resources></Root>";
    bed.Serve("/res_index.xml", index);
    bed.Serve("/" + name + "_" + md5, "evil");
    SingletonRegistry::DestroyAll();
    const auto status = bed.Check();
    ASSERT_EQ(status->status, EClientStatus::NeedResources) << name;
    ASSERT_TRUE(bed.Update(status));
    EXPECT_EQ(status->status, EClientStatus::NeedResources) << name;
    EXPECT_TRUE(bed.harness().LogContains("index entry refused")) << name;
  }
  // A quote is harmless (the lookup uses a query variable) and a NUL never reaches a path.
  const std::vector<ServedFile> odd = {{"a'b", "quote"}};
  bed.ServeIndex(odd);
  SingletonRegistry::DestroyAll();
  auto status = bed.Check();
  ASSERT_EQ(status->status, EClientStatus::NeedResources);
  ASSERT_TRUE(bed.Update(status));
  EXPECT_EQ(status->status, EClientStatus::OK);
  EXPECT_TRUE(fs::exists(bed.data() / ("a'b_" + UpdateBed::Md5("quote"))));
  EXPECT_EQ(bed.Check()->status, EClientStatus::OK);  // the entry is found again by its quoted name

  bed.ServeVersion("1.0", "3.0");
  bed.Serve("/res_index.xml",
            "<Root><Resources><Res file=\"n&#0;x\" size=\"1\" md5=\"" + md5 + "\"/></Resources></Root>");
  SingletonRegistry::DestroyAll();
  status = bed.Check();
  if (status->status == EClientStatus::NeedResources) { bed.Update(status); }
  EXPECT_NE(status->status, EClientStatus::OK);

  // Nothing landed beside the writable folder or in /etc.
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(bed.data().parent_path())) {
    beside.push_back(e.path().filename().string());
  }
  EXPECT_EQ(beside.size(), 2U) << ::testing::PrintToString(beside);
  EXPECT_FALSE(fs::exists("/etc/x_" + md5));
}

TEST_F(VersionCheckerTest, StaleStoredIndexDoesNotAdvanceTheVersion) {
  const std::vector<ServedFile> v2 = {{"Config/a.k", "alpha2\n"}, {"Config/b.k", "beta\n"}};
  bed.ServeVersion("1.0", "2.0");
  bed.ServeIndex(v2);
  ASSERT_EQ(bed.Check()->status, EClientStatus::NeedResources);  // stores sri.xml for 2.0
  // Version 3.0 names an index that cannot be fetched; the stored one is 2.0's.
  bed.ServeVersion("1.0", "3.0",
                   "riMD5=\"" + UpdateBed::Md5(UpdateBed::IndexXml({{"Config/a.k", "alpha3\n"}})) + "\"");
  bed.Unserve("/res_index.xml");
  const auto status = bed.Check();
  EXPECT_EQ(status->status, EClientStatus::OK);
  EXPECT_TRUE(status->diffResEle.empty());
  EXPECT_EQ(RecordedResVersion(), "1.0");
  // Without riMD5 the stored index is not trusted either.
  bed.ServeVersion("1.0", "3.0");
  EXPECT_EQ(bed.Check()->status, EClientStatus::OK);
  EXPECT_EQ(RecordedResVersion(), "1.0");
  // The stored index with the named digest stands in for the failed download.
  bed.ServeVersion("1.0", "2.0", "riMD5=\"" + UpdateBed::Md5(UpdateBed::IndexXml(v2)) + "\"");
  EXPECT_EQ(bed.Check()->status, EClientStatus::NeedResources);
}

TEST_F(VersionCheckerTest, AppReplacementAndDamagedRecordsStartFromTheShippedFiles) {
  bed.ServeVersion("1.0", "1.0");
  bed.ServeIndex(kShipped);
  ASSERT_EQ(bed.Check()->status, EClientStatus::OK);
  std::ofstream(bed.upgrade() / "cri.xml")
      << "<Root><Resources><Res file=\"stale\" md5=\"x\"/></Resources></Root>";
  std::ofstream(bed.upgrade() / "client_verion.xml") << UpdateBed::VersionXml("1.0", "5.0");
  // A newer app: both records are re-created from the shipped files.
  bed.ShipVersion("2.0", "1.0");
  SingletonRegistry::DestroyAll();
  ASSERT_EQ(bed.Check()->status, EClientStatus::OK);
  EXPECT_EQ(bed.ReadFile(bed.upgrade() / "cri.xml"), bed.ReadFile(bed.content() / "res_index.xml"));
  EXPECT_EQ(VersionRuntime::Inst()->clientAppVersion.ToString(), "2.0");
  EXPECT_EQ(RecordedResVersion(), "1.0");

  // A damaged client index re-creates both records, so res_version never claims missing files.
  std::ofstream(bed.upgrade() / "client_verion.xml") << UpdateBed::VersionXml("2.0", "4.0");
  std::ofstream(bed.upgrade() / "cri.xml") << "<Root><Resources><Res file=";
  SingletonRegistry::DestroyAll();
  ASSERT_EQ(bed.Check()->status, EClientStatus::OK);
  EXPECT_EQ(RecordedResVersion(), "1.0");
  EXPECT_EQ(bed.ReadFile(bed.upgrade() / "cri.xml"), bed.ReadFile(bed.content() / "res_index.xml"));
}

TEST_F(VersionCheckerTest, RootsThatAreNotHttpsAreRefusedAndRedirectsAreChecked) {
  eng::ConfigStore::Process().Set("update.root", "http://updates.example.com");
  auto status = bed.Check();
  EXPECT_EQ(status->status, EClientStatus::Error);
  EXPECT_TRUE(bed.harness().LogContains("update root refused"));
  EXPECT_TRUE(bed.Requests().empty());

  // A loopback root that redirects to a plain-http host elsewhere is refused at that hop.
  bed.Hook("/version.xml", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://updates.example.com/version.xml");
    return true;
  });
  eng::ConfigStore::Process().Set("update.root", bed.Root());
  SingletonRegistry::DestroyAll();
  status = bed.Check();
  EXPECT_EQ(status->status, EClientStatus::Error);
  EXPECT_TRUE(bed.harness().LogContains("not loopback"));
}

TEST_F(VersionCheckerTest, CancelStopsADownloadWithoutWaitingForTheServer) {
  // The server's handler may still run after this test's frame is gone (the server stops with
  // the fixture), so the flag it polls is shared, and set however the test ends.
  auto release = std::make_shared<std::atomic<bool>>(false);
  struct Release {
    std::shared_ptr<std::atomic<bool>> flag;
    ~Release() { *flag = true; }
  } release_at_end{release};
  bed.Serve("/slow", std::string(1 << 20, 's'));
  bed.Hook("/slow", [release](const httplib::Request& req, httplib::Response& res) {
    if (req.method == "HEAD") { return false; }
    res.set_content_provider(1 << 20, "application/octet-stream",
                             [release](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset == 0) { sink.write("s", 1); }
                               while (!release->load() && sink.is_writable()) {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
                               }
                               return false;
                             });
    return true;
  });
  VersionChecker::Inst();  // it stops the transfers when the application quits
  auto ret = std::make_shared<Ref<bool>>(true);
  bool started = false;
  eng::GameObject* go = eng::GameObject::Create("task");
  auto* runner = go->AddComponent<eng::RoutineRunner>();
  const auto handle = runner->StartCoroutine(VersionDownloadFunctions::Download_BS(
      ret, bed.Root() + "/slow", bed.data() / "s", "", 0, [&](int64_t n) { started |= n > 0; }));
  for (int i = 0; i < 4000 && !started; ++i) {
    bed.harness().Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(started);
  bed.harness().engine().Quit();  // quitting cancels every transfer
  for (int i = 0; i < 4000 && runner->IsRunning(handle); ++i) {
    bed.harness().Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(runner->IsRunning(handle));
  EXPECT_FALSE(ret->Value());
  EXPECT_EQ(VersionDownloadFunctions::RunningCount(), 0);
  *release = true;
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

// With a shipped public key, the version file and the index count only with a valid signature;
// a refused file never replaces the stored copy.
TEST_F(VersionCheckerTest, SignedUpdatesNeedAValidSignatureForTheVersionFileAndTheIndex) {
  bed.EnableSigning();
  const std::vector<ServedFile> v2 = {{"Config/a.k", "alpha2\n"}, {"Config/b.k", "beta\n"}};
  bed.ServeVersion("1.0", "2.0");
  bed.ServeIndex(v2);
  ASSERT_EQ(bed.Check()->status, EClientStatus::NeedResources);
  EXPECT_TRUE(bed.harness().LogContains("signature of"));
  const std::string stored = bed.ReadFile(bed.upgrade() / "version.xml");

  struct Case {
    const char* what;
    std::function<void()> tamper;
    EClientStatus expected;
  };
  const std::vector<Case> cases = {
      {"a version file whose signature does not match",
       [&] { bed.Serve("/version.xml.sig", std::string(64, 'x')); }, EClientStatus::Error},
      {"a version file without a signature", [&] { bed.Unserve("/version.xml.sig"); }, EClientStatus::Error},
      {"an index whose signature does not match",
       [&] { bed.Serve("/res_index.xml.sig", std::string(64, 'x')); }, EClientStatus::OK},
      {"an index without a signature", [&] { bed.Unserve("/res_index.xml.sig"); }, EClientStatus::OK},
  };
  for (const Case& c : cases) {
    bed.ServeVersion("1.0", "3.0");
    bed.ServeIndex({{"Config/a.k", "alpha3\n"}});
    c.tamper();
    bed.harness().ClearLog();
    const auto status = bed.Check();
    EXPECT_EQ(status->status, c.expected) << c.what;
    EXPECT_TRUE(status->diffResEle.empty()) << c.what;  // no unsigned index offers files
    EXPECT_TRUE(bed.harness().LogContains("refused:")) << c.what;
    if (c.expected == EClientStatus::Error) {
      EXPECT_EQ(bed.ReadFile(bed.upgrade() / "version.xml"), stored) << c.what;
    }
    EXPECT_EQ(RecordedResVersion(), "1.0") << c.what;
  }
}

}  // namespace
}  // namespace game::test
