// The version checker's tasks and record keeping (see version_checker.h). Log lines go through
// LogW; the download routines log on the engine's log.
#include "client/update/version_checker.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "client/diagnostics/log_w.h"
#include "client/update/update_files.h"
#include "client/update/update_signature.h"
#include "client/update/update_url.h"
#include "client/update/version_def.h"
#include "client/update/version_download_functions.h"
#include "client/update/version_runtime.h"
#include "client/update/version_setting.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/platform/paths.h"

namespace game {

namespace fs = std::filesystem;

namespace {

// Holds while a routine started on a runner is still running there.
class WaitForRoutine final : public eng::IWait {
 public:
  // Checks for and installs resource updates in coroutines. CheckUpgrade readies the local
  // records, fetches the server's version file and index, and CheckClientStatus compares the two
  // sides. The outcome and the list of differing files go into the shared VOUpgrade, which
  // UpdateResource needs in state NeedResources. Nested routines run on the VersionCheckerTaskHost
  // and answer through a Ref<bool> that starts false. The new resource version is recorded only
  // after the whole list is in place.
  WaitForRoutine(eng::Handle<VersionCheckerTaskHost> host, eng::RoutineHandle handle)
      : host_(host), handle_(handle) {}
  bool keepWaiting() override {
    // The host is looked up on every poll, so a destroyed host ends the wait instead of holding
    // the waiting routine forever; its Ref<bool> then still reads false unless the routine had
    // finished.
    VersionCheckerTaskHost* host = host_.Get();
    return host != nullptr && !handle_.IsNull() && host->IsRunning(handle_);
  }

 private:
  eng::Handle<VersionCheckerTaskHost> host_;
  eng::RoutineHandle handle_;
};

void AppendElement(pugi::xml_node parent, const ResElement& elem) {
  pugi::xml_node res = parent.append_child("Res");
  // Copying each attribute, not just file and md5, keeps whatever else the server's index says
  // about the entry in the client's record.
  for (const auto& [name, value] : elem.attributes) { res.append_attribute(name.c_str()) = value.c_str(); }
}

using update_files::FindRes;
using update_files::ToElement;

fs::path UpgradeDir() { return VersionDef::PRESIS_UPGRADE_DIR(); }

// The path an index entry's downloaded copy takes under the writable folder; empty, with why
// set, when the entry's file or digest could reach outside it.
std::string SafeStoredName(const ResElement& elem, std::string* why) {
  return update_files::SafeStoredName(elem.file(), elem.md5(), why);
}

std::string Describe(const ResElement& elem) {
  std::string out = "<Res";
  for (const auto& [name, value] : elem.attributes) {
    std::string shown;
    for (const char c : value) {
      // Control characters are written as escapes so that an index value cannot break the log
      // line; a newline shows as \x0a.
      if (static_cast<unsigned char>(c) < 0x20) {
        shown += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
      } else {
        shown += c;
      }
    }
    out += " " + name + "=\"" + shown + "\"";
  }
  return out + "/>";
}

}  // namespace

VersionChecker::~VersionChecker() {
  // Transfers are cancelled before the early return below, so this happens even when the engine
  // has gone.
  VersionDownloadFunctions::CancelAll();
  eng::Engine* engine = eng::Engine::Current();
  // The checker may outlive the engine it was created under. The task object and the quit
  // connection belong to that engine's world, so with another one there is nothing here to undo.
  if (engine == nullptr || &engine->world() != dummy_world_) { return; }
  engine->onApplicationQuit.Disconnect(quit_token_);
  if (eng::GameObject* go = dummy.Get()) {
    if (auto* host = go->GetComponent<VersionCheckerTaskHost>()) { host->StopAllCoroutines(); }
    eng::GameObject::Destroy(go);
  }
}

void VersionChecker::OnCreate() {
  Singleton<VersionChecker>::OnCreate();
  remoteUrl = VersionSetting::update_root();
  eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr) {
    LogW::Warning("[CoroutineDebugger] created without an engine: no check can run");
    return;
  }
  eng::GameObject* go = engine->world().Create("[CoroutineDebugger]");
  // The task object has to survive scene loads, or a check in progress would lose its runner.
  eng::GameObject::DontDestroyOnLoad(go);
  go->AddComponent<VersionCheckerTaskHost>();
  dummy = go;
  // Kept only for comparison in the destructor, which tells by it whether the current engine is
  // the one used here.
  dummy_world_ = &engine->world();
  // Quitting never waits for a download: the transfers are stopped and their threads left.
  quit_token_ = engine->onApplicationQuit.Connect([] { VersionDownloadFunctions::CancelAll(); });
}

VersionCheckerTaskHost* VersionChecker::dummyHost() const {
  eng::GameObject* go = dummy.Get();
  return go != nullptr ? go->GetComponent<VersionCheckerTaskHost>() : nullptr;
}

std::shared_ptr<eng::IWait> VersionChecker::RunOnHost(eng::Routine routine) {
  VersionCheckerTaskHost* host = dummyHost();
  if (host == nullptr) {
    LogW::Error("[CoroutineDebugger] is gone: a nested task cannot run");
    // A wait on a null host is over at its first poll, so the caller goes on at once and finds its
    // result still false.
    return std::make_shared<WaitForRoutine>(eng::Handle<VersionCheckerTaskHost>(), eng::RoutineHandle{});
  }
  const eng::RoutineHandle handle = host->StartCoroutine(std::move(routine));
  return std::make_shared<WaitForRoutine>(eng::Handle<VersionCheckerTaskHost>(host), handle);
}

// [SECTION] CheckUpgrade

eng::Routine VersionChecker::CheckUpgrade(std::shared_ptr<VOUpgrade> status) {
  checkStatus = status;
  status->status = EClientStatus::Checking;
  status->downloadFileNum = 0;
  LogW::Info("start");
  // The local step must come first: it creates the upgrade folder the downloads are written to and
  // fills the client versions and clientRI that CheckClientStatus compares.
  if (!PrepareLocalInfo()) {
    LogW::Warning("Local file is not ready.");
    status->status = EClientStatus::Error;
    co_return;
  }
  auto remoteReady = std::make_shared<Ref<bool>>(false);
  co_yield RunOnHost(PrepareRemoteInfo(remoteReady));
  // A true result promises a parsed server version file only. The server index may still be
  // missing, in which case serverRI is null.
  if (!remoteReady->Value()) {
    LogW::Warning("Remote file is not ready yet.");
    status->status = EClientStatus::Error;
    co_return;
  }
  CheckClientStatus(*status);
  LogW::Info("Client status: {0}", ToString(status->status));
}

bool VersionChecker::CreateUpgradeDir() {
  std::error_code ec;
  // An existing folder is not an error for create_directories, so this can run before every check.
  fs::create_directories(UpgradeDir(), ec);
  if (ec) {
    LogW::Error("cannot create {0}: {1}", UpgradeDir().string(), ec.message());
    return false;
  }
  return true;
}

bool VersionChecker::PrepareLocalInfo() {
  LogW::Info("Prepare local info");
  if (!CreateUpgradeDir()) { return false; }
  VersionRuntime* runtime = VersionRuntime::Inst();
  std::error_code ec;
  const fs::path cri = UpgradeDir() / VersionDef::CRI_XML;
  // First run and later runs part here: a readable record is checked against the shipped version,
  // while a missing or damaged one is copied anew from the shipped file and loaded.
  if (LoadPersistentVersinXml()) {
    pugi::xml_document shipped;
    CVersion shippedApp;
    CVersion shippedRes;
    LoadVersionXml(true, VersionDef::VERSION_XML, shipped, shippedApp, shippedRes);
    LogW::Info("Shipped version xml: {0}, {1}", shippedApp.ToString(), shippedRes.ToString());
    if (shippedApp > runtime->clientAppVersion) {
      // A newer app replaced the installed one: its shipped files are the new starting point.
      CreatePersistentVersionXml();
      LoadPersistentVersinXml();
      // With the client index gone, the test further down copies the shipped one, so version
      // record and index start over together.
      fs::remove(cri, ec);
    }
  } else if (!CreatePersistentVersionXml() || !LoadPersistentVersinXml()) {
    return false;
  }
  LogW::Info("client app version: {0}", runtime->clientAppVersion.ToString());
  LogW::Info("client res version: {0}", runtime->clientResVersion.ToString());
  if (!fs::is_regular_file(cri, ec)) {
    if (!VersionDef::IsShippedFileExists(VersionDef::RES_INDEX_XML)) {
      LogW::Error("CRI is not exist.");
      return false;
    }
    if (!CopyFileFromShippedDataToPersistent(VersionDef::RES_INDEX_XML, cri)) { return false; }
    // The runtime may hold an index read from the file just replaced, so it is read again.
    runtime->LoadResIndex();
  }
  // Rebuilt on every check as a table from file name to shipped digest. CheckResExist uses it to
  // recognise shipped files, which carry no digest in their names; if the shipped index fails to
  // load, the table stays empty.
  shippedMD5_.clear();
  pugi::xml_document shippedIndex;
  std::string error;
  if (update_files::LoadXml(eng::Paths::ContentPath() / VersionDef::RES_INDEX_XML, shippedIndex, &error)) {
    for (const pugi::xpath_node& node : shippedIndex.select_nodes("/Root/Resources/Res")) {
      shippedMD5_[node.node().attribute("file").value()] = node.node().attribute("md5").value();
    }
  }
  if (!update_files::LoadXml(cri, clientRI, &error)) {
    // A damaged record cannot say which files are in place: start again from the shipped files,
    // both records together, so the recorded version never claims files the index lacks.
    LogW::Error("{0}", error);
    if (!RecreateRecordsFromShipped()) { return false; }
    if (!update_files::LoadXml(cri, clientRI, &error)) {
      LogW::Error("{0}", error);
      return false;
    }
  }
  return true;
}

bool VersionChecker::RecreateRecordsFromShipped() {
  // CreatePersistentVersionXml overwrites the record on disk, and the load after it brings the
  // runtime's versions in line with that file.
  if (!CreatePersistentVersionXml() || !LoadPersistentVersinXml()) { return false; }
  if (!VersionDef::IsShippedFileExists(VersionDef::RES_INDEX_XML)) {
    LogW::Error("CRI is not exist.");
    return false;
  }
  if (!CopyFileFromShippedDataToPersistent(VersionDef::RES_INDEX_XML, UpgradeDir() / VersionDef::CRI_XML)) {
    return false;
  }
  VersionRuntime::Inst()->LoadResIndex();
  LogW::Info("client records re-created from the shipped files: app {0}, res {1}",
             VersionRuntime::Inst()->clientAppVersion.ToString(),
             VersionRuntime::Inst()->clientResVersion.ToString());
  return true;
}

// Reads one version file and both its versions. For a shipped file, path is relative to the
// content folder; otherwise it is used as given. The outputs are reset first and set only at the
// end, so a false return leaves default versions, never one new and one old.
bool VersionChecker::LoadVersionXml(bool isFromShipped, const std::string& path, pugi::xml_document& xmldoc,
                                    CVersion& appVersion, CVersion& resVersion) {
  xmldoc.reset();
  appVersion = CVersion();
  resVersion = CVersion();
  std::string error;
  std::error_code ec;
  if (isFromShipped) {
    if (!VersionDef::IsShippedFileExists(path)) { return false; }
    if (!VersionDef::LoadXmlDocFromShippedData(path, xmldoc, &error)) {
      LogW::Error("{0}", error);
      return false;
    }
  } else {
    if (!fs::is_regular_file(path, ec)) { return false; }
    if (!update_files::LoadXml(path, xmldoc, &error)) {
      LogW::Error("{0}", error);
      return false;
    }
  }
  // pugixml returns null nodes and empty text for absent parts, so these reads need no checks of
  // their own and a missing element or attribute is caught by the single test below.
  const pugi::xml_node upgrade = xmldoc.child(VersionDef::UPGRADE);
  const auto app = CVersion::Parse(upgrade.attribute(VersionDef::APP_VERSION).value());
  const auto res = CVersion::Parse(upgrade.attribute(VersionDef::RES_VERSION).value());
  if (!upgrade || !app || !res) {
    LogW::Error("Local {0} error", path);
    return false;
  }
  appVersion = *app;
  resVersion = *res;
  return true;
}

bool VersionChecker::LoadPersistentVersinXml() {
  VersionRuntime* runtime = VersionRuntime::Inst();
  // The runtime's own fields are the outputs here, so a failed load also resets the versions the
  // rest of the client sees.
  return LoadVersionXml(false, (UpgradeDir() / VersionDef::CLIENT_VERSION_XML).string(), clientVersionXml,
                        runtime->clientAppVersion, runtime->clientResVersion);
}

bool VersionChecker::CreatePersistentVersionXml() {
  if (!CreateUpgradeDir()) { return false; }
  if (!VersionDef::IsShippedFileExists(VersionDef::VERSION_XML)) { return false; }
  return CopyFileFromShippedDataToPersistent(VersionDef::VERSION_XML,
                                             UpgradeDir() / VersionDef::CLIENT_VERSION_XML);
}

bool VersionChecker::CopyFileFromShippedDataToPersistent(const std::string& shippedPath,
                                                         const fs::path& writablePath) {
  std::string error;
  const auto bytes = update_files::ReadBytes(eng::Paths::ContentPath() / shippedPath, &error);
  // Both steps share one error text, and the write is not attempted when the read failed.
  if (!bytes || !update_files::WriteAtomic(
                    writablePath,
                    std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &error)) {
    LogW::Error("{0}", error);
    return false;
  }
  return true;
}

// Fetches the server's version file, then the index it names. A refusal or failure before the
// version file is parsed leaves ret false. Trouble with the index alone does not: ret becomes true
// with serverRI null, so the app version can still be judged.
eng::Routine VersionChecker::PrepareRemoteInfo(std::shared_ptr<Ref<bool>> ret) {
  LogW::Info("Prepare remote info");
  ret->Value(false);
  std::string why;
  if (remoteUrl.empty()) {
    LogW::Warning("no update root configured ({0})", VersionSetting::kUpdateRootKey);
    co_return;
  }
  if (!update_url::IsAllowed(remoteUrl, &why)) {
    LogW::Error("update root refused: {0}", why);
    co_return;
  }
  // Downloaded code is never run unchecked: with the shipped public key every version file and
  // index must carry a valid signature; without one, only a loopback root (tests, local
  // servers) is used.
  const std::string publicKey = update_signature::PublicKeyPem();
  if (publicKey.empty() && !update_url::IsLoopback(remoteUrl)) {
    LogW::Error("no update public key is shipped ({0}): updates are taken only from a loopback root, not {1}",
                update_signature::kShippedKeyFile, remoteUrl);
    co_return;
  }
  const int64_t cap = VersionSetting::index_max_bytes();
  const fs::path versionPath = UpgradeDir() / VersionDef::VERSION_XML;
  auto versionOk = std::make_shared<Ref<bool>>(false);
  // No other file states a digest for the version file, so md5 is empty here; the index below is
  // fetched with the digest this file gives.
  co_yield FetchVerified(versionOk, remoteUrl + "/" + VersionDef::VERSION_XML, versionPath, 4, "", cap,
                         publicKey);
  if (!versionOk->Value()) { co_return; }

  std::string error;
  if (!update_files::LoadXml(versionPath, serverVersionXml, &error)) {
    LogW::Error("{0}", error);
    co_return;
  }
  const pugi::xml_node upgrade = serverVersionXml.child(VersionDef::UPGRADE);
  if (!upgrade) {
    LogW::Error("{0}: no {1} element", versionPath.string(), VersionDef::UPGRADE);
    co_return;
  }
  const std::string riMD5 = upgrade.attribute(VersionDef::RI_MD5).value();
  const std::string riUrl = upgrade.attribute(VersionDef::RI_URL).value();
  // The index normally lies beside the version file, but riUrl may name another host, which is why
  // the address is tested again before the fetch.
  const std::string indexUrl = riUrl.empty() ? remoteUrl + "/" + VersionDef::RES_INDEX_XML : riUrl;

  const fs::path sriPath = UpgradeDir() / VersionDef::SRI_XML;
  auto indexOk = std::make_shared<Ref<bool>>(false);
  if (update_url::IsAllowed(indexUrl, &why)) {
    co_yield FetchVerified(indexOk, indexUrl, sriPath, 0, riMD5, cap, publicKey);
  } else {
    LogW::Error("riUrl refused: {0}", why);
  }
  // An index left from an earlier check must not be compared with the version file just loaded.
  serverRI.reset();
  std::error_code ec;
  // FetchVerified leaves the previous file alone when it fails, so an index stored by an earlier
  // check can still be here.
  if (!indexOk->Value() && fs::is_regular_file(sriPath, ec)) {
    // The last good index stands in only when it is the one this version file names.
    const std::string stored = update_files::Md5OfFile(sriPath);
    if (riMD5.empty() || stored != riMD5) {
      LogW::Warning(
          "the server index could not be fetched and the stored {0} is not the one the version file names: "
          "no resource update this time",
          VersionDef::SRI_XML);
    } else {
      indexOk->Value(true);
    }
  }
  if (indexOk->Value()) {
    // Parsed into a separate document so that serverRI is either null or complete.
    auto doc = std::make_unique<pugi::xml_document>();
    if (update_files::LoadXml(sriPath, *doc, &error)) {
      serverRI = std::move(doc);
    } else {
      LogW::Error("{0}", error);
    }
  }
  ret->Value(true);
  co_yield nullptr;
}

// Downloads to path + ".new", checks the signature, and only then replaces path, so a failure at
// any step keeps the previous file. The parameters are taken by value because they must last in
// the coroutine's own frame across its suspensions.
eng::Routine VersionChecker::FetchVerified(std::shared_ptr<Ref<bool>> ret, std::string url, fs::path path,
                                           int32_t sizeCheckBytes, std::string md5, int64_t cap,
                                           std::string publicKey) {
  ret->Value(false);
  const fs::path staged = path.string() + ".new";
  auto ok = std::make_shared<Ref<bool>>(false);
  co_yield VersionDownloadFunctions::Download_NoBS(ok, url, staged, sizeCheckBytes, md5, 2, cap);
  if (!ok->Value()) { co_return; }
  std::error_code ec;
  std::string error;
  // An empty key skips the signature step; PrepareRemoteInfo lets that happen only for a loopback
  // root.
  if (!publicKey.empty()) {
    const fs::path sigPath = path.string() + update_signature::kSignatureSuffix;
    auto sigOk = std::make_shared<Ref<bool>>(false);
    // The signature lies beside its file under the same URL plus the suffix. It should be 64
    // bytes, so a cap of 4096 is ample.
    co_yield VersionDownloadFunctions::Download_NoBS(sigOk, url + update_signature::kSignatureSuffix, sigPath,
                                                     0, "", 2, 4096);
    // The signature is checked over the staged file's bytes, the same file that is moved into
    // place afterwards.
    const auto message = update_files::ReadBytes(staged);
    const auto signature = sigOk->Value() ? update_files::ReadBytes(sigPath) : std::nullopt;
    // Once read, the signature file has no further use, whatever the outcome, and no old one is
    // left for the next check.
    fs::remove(sigPath, ec);
    // This text stands when either file could not be read; Verify replaces it with its own reason
    // when it fails.
    std::string why = "the signature file is missing";
    if (!signature || !message ||
        !update_signature::Verify(
            publicKey, std::string_view(reinterpret_cast<const char*>(message->data()), message->size()),
            std::string_view(reinterpret_cast<const char*>(signature->data()), signature->size()), &why)) {
      LogW::Error("{0} refused: {1} ({2}{3})", url, why, url, update_signature::kSignatureSuffix);
      fs::remove(staged, ec);
      co_return;
    }
    LogW::Info("signature of {0} checked", url);
  }
  if (!update_files::ReplaceAtomic(staged, path, &error)) {
    LogW::Error("{0}", error);
    fs::remove(staged, ec);
    co_return;
  }
  ret->Value(true);
}

// Turns the two sets of records into one status. Unreadable server versions give Error, a client
// below the lowest app version gives NeedNewClient, differing files give NeedResources, and what
// remains is OK.
void VersionChecker::CheckClientStatus(VOUpgrade& status) {
  const pugi::xml_node upgrade = serverVersionXml.child(VersionDef::UPGRADE);
  const std::string resText = upgrade.attribute(VersionDef::RES_VERSION).value();
  const std::string appText = upgrade.attribute(VersionDef::APP_VERSION).value();
  const std::string updateUrl = upgrade.attribute(VersionDef::UPDATE_URL).value();
  const std::string updateMD5 = upgrade.attribute(VersionDef::UPDATE_MD5).value();
  const std::string riUrl = upgrade.attribute(VersionDef::RI_URL).value();
  const std::string riMD5 = upgrade.attribute(VersionDef::RI_MD5).value();
  const std::string notice = upgrade.attribute(VersionDef::NOTICE).value();
  LogW::Info("res version: {0}", resText);
  LogW::Info("lowest app version: {0}", appText);
  LogW::Info("update URL: {0}", updateUrl);
  LogW::Info("update MD5: {0}", updateMD5);
  LogW::Info("ri URL: {0}", riUrl);
  LogW::Info("ri MD5: {0}", riMD5);
  LogW::Info("notice: {0}", notice);
  const auto serverRes = CVersion::Parse(resText);
  const auto lowestApp = CVersion::Parse(appText);
  if (!upgrade || !serverRes || !lowestApp) {
    LogW::Error("server {0}: {1} \"{2}\" or {3} \"{4}\" is not a version", VersionDef::VERSION_XML,
                VersionDef::RES_VERSION, resText, VersionDef::APP_VERSION, appText);
    status.status = EClientStatus::Error;
    return;
  }
  status.lowestAppVersion = *lowestApp;
  // Trims white space at both ends. For "  hi " the first kept index is 2 and the last is 3, so
  // the length is 3 - 2 + 1 = 2; a notice of blanks alone becomes empty.
  const size_t first = notice.find_first_not_of(" \t\r\n");
  status.notice = first == std::string::npos
                      ? std::string()
                      : notice.substr(first, notice.find_last_not_of(" \t\r\n") - first + 1);
  VersionRuntime* runtime = VersionRuntime::Inst();
  // Judged before resources, so a client that is too old is sent to the new app and no file
  // comparison is made for it.
  if (runtime->clientAppVersion < *lowestApp) {
    status.status = EClientStatus::NeedNewClient;
    status.clientUrl = updateUrl;
    status.clientMD5 = updateMD5;
    return;
  }
  // Without a server index the status ends as OK while the recorded version stays behind, so the
  // next check compares again.
  if (runtime->clientResVersion < *serverRes && serverRI) {
    status.diffResEle = CompareRIFiles(clientRI, *serverRI);
    if (!status.diffResEle.empty()) {
      int64_t total = 0;
      for (const ResElement& e : status.diffResEle) {
        const int64_t size = e.SizeOrInvalid();
        if (size < 0) {
          // One entry without a usable size makes the sum meaningless, so it drops to 0: sizes
          // 100, 50 and -1 give 0, not 150.
          total = 0;
          break;
        }
        total += size;
      }
      status.downloadSize = total;
      status.status = EClientStatus::NeedResources;
      return;
    }
    // The server's version is newer but no file differs, so just the version is recorded, which
    // spares the next check this comparison.
    UpdateLocalResVersion();
  }
  status.status = EClientStatus::OK;
}

// Lists the server entries the client has to fetch, in the server index's order. Only the server's
// side is walked, so a file found in the client index alone is neither reported nor removed.
std::vector<ResElement> VersionChecker::CompareRIFiles(const pugi::xml_document& cri,
                                                       const pugi::xml_document& sri) {
  LogW::Info("CompareRIFiles start");
  std::vector<ResElement> diff;
  for (const pugi::xpath_node& node : sri.select_nodes("/Root/Resources/Res")) {
    const ResElement server = ToElement(node.node());
    const std::string file = server.file();
    const std::string md5 = server.md5();
    const pugi::xml_node client = FindRes(cri, file);
    std::string why;
    if (!client) {
      LogW::Info("{0} is not in CRI!", file);
      diff.push_back(server);
    } else if (md5 != client.attribute("md5").value()) {
      LogW::Info("{0} md5 not match!", file);
      diff.push_back(server);
    } else if (SafeStoredName(server, &why).empty() ||
               !CheckResExist(VersionDef::InsertMD5ToFilename(file, md5))) {
      // The record matches but the file is gone, so it is fetched again. An entry with an unusable
      // name also lands here, and DownloadResources then refuses it.
      LogW::Info("{0} is not exist!", file);
      diff.push_back(server);
    }
  }
  LogW::Info("CompareRIFiles end");
  return diff;
}

// Takes a name with the digest in it and looks in three places: the writable folder, the shipped
// folder under the same name, and the shipped folder under the plain name, where the shipped index
// has to confirm the digest.
bool VersionChecker::CheckResExist(const std::string& reletiveUrl) const {
  std::error_code ec;
  if (fs::exists(eng::Paths::PersistentDataPath() / reletiveUrl, ec)) { return true; }
  std::string shipped = reletiveUrl;
  // The search resumes at the same position after each replacement, so longer runs shrink too:
  // "a///b" becomes "a//b" and then "a/b".
  for (size_t at = shipped.find("//"); at != std::string::npos; at = shipped.find("//", at)) {
    shipped.replace(at, 2, "/");
  }
  if (fs::exists(eng::Paths::ContentPath() / shipped, ec)) { return true; }
  // The shipped folder keeps plain names: a shipped file counts when the shipped index gives it
  // this digest.
  if (!VersionDef::IsMD5FileName(shipped)) { return false; }
  const std::string md5 = VersionDef::GetMD5SuffixFromFileName(shipped);
  // Takes off the digest and the one separator before it: a 43-character name with a 32-character
  // digest leaves the first 10.
  const std::string file = shipped.substr(0, shipped.size() - md5.size() - 1);
  const auto it = shippedMD5_.find(file);
  return it != shippedMD5_.end() && it->second == md5 &&
         fs::is_regular_file(eng::Paths::ContentPath() / file, ec);
}

// [SECTION] UpdateResource

eng::Routine VersionChecker::UpdateResource(std::shared_ptr<VOUpgrade> status, ProgressFn onProgress) {
  // Works only on the outcome of a CheckUpgrade that found differences; with any other status it
  // returns without changing anything.
  if (status->status != EClientStatus::NeedResources) { co_return; }
  // DownloadResources is not passed the status and picks it up from this member, so it must be set
  // before the routine starts.
  checkStatus = status;
  auto downloadRet = std::make_shared<Ref<bool>>(false);
  // The list is passed by value, so the reordering done for a resumed download does not touch the
  // one in status.
  co_yield RunOnHost(DownloadResources(downloadRet, status->diffResEle, std::move(onProgress)));
  if (!downloadRet->Value()) {
    // The status stays NeedResources, so the update can be run again. Files finished so far are
    // already in the client index, and a new check would leave them out.
    LogW::Warning("Download resources failed.");
    co_return;
  }
  // Recorded after the last file on purpose: an update cut short keeps the old version, and the
  // next check compares the indexes again.
  UpdateLocalResVersion();
  VersionRuntime::Inst()->LoadResIndex();
  status->status = EClientStatus::OK;
  LogW::Info("end");
}

// Fetches the entries one after another through a single temporary file, moving each into place
// and recording it before the next begins. The first failure ends the routine with ret false and
// keeps what was finished.
eng::Routine VersionChecker::DownloadResources(std::shared_ptr<Ref<bool>> ret,
                                               std::vector<ResElement> resElems, ProgressFn onProgress) {
  ret->Value(false);
  // Holding its own pointer ties this run to one status object even if checkStatus is set to
  // another meanwhile.
  const std::shared_ptr<VOUpgrade> status = checkStatus;
  const fs::path temp = UpgradeDir() / VersionDef::TEMP_FILE_NAME;
  std::error_code ec;
  // The Downloading element is removed after each transfer that returns, so finding one here means
  // the last run stopped in the middle and its partial file may still be usable.
  const pugi::xml_node downloading = clientRI.select_node("/Root/Downloading/Res").node();
  if (downloading) {
    const std::string file = downloading.attribute("file").value();
    const std::string md5 = downloading.attribute("md5").value();
    int idx = -1;
    for (size_t i = 0; i < resElems.size(); ++i) {
      // The digest has to match as well, since bytes of an older version of the file cannot be
      // continued with a newer one.
      if (resElems[i].file() == file && resElems[i].md5() == md5) {
        idx = static_cast<int>(i);
        break;
      }
    }
    LogW::Info("Try resume {0}({1}) idx: {2}", file, md5, idx);
    // The temporary file may be continued only by the entry fetched first. For a, b, c with index
    // 2 the order becomes c, a, b; index 0 is already in front, and -1 means the entry is no
    // longer wanted, so its partial file goes.
    if (idx > 0) {
      // The partial file belongs to that entry: fetch it first.
      ResElement found = resElems[static_cast<size_t>(idx)];
      resElems.erase(resElems.begin() + idx);
      resElems.insert(resElems.begin(), std::move(found));
    } else if (idx < 0) {
      fs::remove(temp, ec);
    }
  } else {
    // With no record of what the partial file belongs to, it cannot be continued.
    fs::remove(temp, ec);
  }

  for (size_t i = 0; i < resElems.size(); ++i) {
    const ResElement& entry = resElems[i];
    const std::string file = entry.file();
    const std::string md5 = entry.md5();
    const int64_t size = entry.SizeOrInvalid();
    std::string why;
    const std::string stored = SafeStoredName(entry, &why);
    if (stored.empty()) {
      // Index paths come from outside: one that could leave the writable folder is never used.
      LogW::Error("index entry refused ({0}): {1}", why, Describe(entry));
      co_return;
    }
    // The server keeps files under the same digest-bearing name as the writable folder, so one
    // string serves as URL part and local path.
    const std::string sourceUrl = remoteUrl + "/" + stored;
    const fs::path finalPath = eng::Paths::PersistentDataPath() / stored;
    fs::create_directories(finalPath.parent_path(), ec);
    // Saved to disk before the transfer starts, so that a stop at any moment during it leaves word
    // of whose bytes the temporary file holds.
    SetAsDownloadingNode(entry);
    status->currentFileName = file;
    // An unknown size is shown as 0, and the download call below likewise gets 0 for it.
    status->currentFileTotalSize = size < 0 ? 0 : size;
    auto ok = std::make_shared<Ref<bool>>(false);
    // Status and callback are captured by value, which keeps them alive for as long as the
    // download holds this function.
    const auto progress = [status, onProgress](int64_t bytes) {
      status->currentFileDownloadedSize = bytes;
      if (onProgress) { onProgress(*status); }
    };
    co_yield VersionDownloadFunctions::Download_BS(ok, sourceUrl, temp, md5, 2, progress,
                                                   size > 0 ? size : 0);
    // Done before the result is looked at, so a failed transfer clears the mark too, and the next
    // run starts it from nothing.
    DeleteDownloadingNode();
    if (!ok->Value()) { co_return; }
    std::string error;
    // The target usually does not exist yet, so the outcome of the removal is ignored; the
    // replacement that follows decides.
    fs::remove(finalPath, ec);
    if (!update_files::ReplaceAtomic(temp, finalPath, &error)) {
      LogW::Error("{0}", error);
      co_return;
    }
    // Recorded only once the file is in place. A stop between the two steps leaves the old record,
    // so the next comparison lists the file again, whereas the other order would claim a file that
    // is not there.
    UpdateCRIForRes(entry);
    status->downloadFileNum = static_cast<int32_t>(i + 1);
  }
  ret->Value(true);
  co_yield nullptr;
}

// [SECTION] client records

void VersionChecker::UpdateCRIForRes(const ResElement& elem) {
  // The old entry goes first so that the file does not end up listed twice with two digests.
  if (const pugi::xml_node old = FindRes(clientRI, elem.file())) { old.parent().remove_child(old); }
  pugi::xml_node root = clientRI.child("Root");
  if (!root) { root = clientRI.append_child("Root"); }
  pugi::xml_node resources = root.child("Resources");
  // A missing Resources element is created in front of what Root already holds, such as
  // Downloading.
  if (!resources) { resources = root.prepend_child("Resources"); }
  AppendElement(resources, elem);
  SaveCRI();
}

void VersionChecker::SetAsDownloadingNode(const ResElement& elem) {
  // One transfer runs at a time and DownloadResources reads the first mark it finds, so an earlier
  // one is replaced, not added to.
  if (const pugi::xml_node old = clientRI.select_node("/Root/Downloading").node()) {
    old.parent().remove_child(old);
  }
  pugi::xml_node root = clientRI.first_child();
  if (!root) { root = clientRI.append_child("Root"); }
  AppendElement(root.append_child("Downloading"), elem);
  SaveCRI();
}

void VersionChecker::DeleteDownloadingNode() {
  if (const pugi::xml_node old = clientRI.select_node("/Root/Downloading").node()) {
    old.parent().remove_child(old);
  }
  SaveCRI();
}

void VersionChecker::SaveCRI() {
  std::string error;
  // A failed save is only logged. The document in memory keeps the change, and the next save
  // writes it out in full.
  if (!update_files::SaveXmlAtomic(clientRI, UpgradeDir() / VersionDef::CRI_XML, &error)) {
    LogW::Error("{0}", error);
  }
}

void VersionChecker::UpdateLocalResVersion() {
  // Copies the server's resource version into the client's version record as text. The app version
  // there is left alone, because it describes the installed app and not the downloaded files.
  const std::string res =
      serverVersionXml.child(VersionDef::UPGRADE).attribute(VersionDef::RES_VERSION).value();
  pugi::xml_node upgrade = clientVersionXml.child(VersionDef::UPGRADE);
  if (!upgrade) { upgrade = clientVersionXml.append_child(VersionDef::UPGRADE); }
  pugi::xml_attribute attr = upgrade.attribute(VersionDef::RES_VERSION);
  if (!attr) { attr = upgrade.append_attribute(VersionDef::RES_VERSION); }
  attr = res.c_str();
  std::string error;
  if (!update_files::SaveXmlAtomic(clientVersionXml, UpgradeDir() / VersionDef::CLIENT_VERSION_XML, &error)) {
    LogW::Error("{0}", error);
    // Without a saved record the runtime keeps the old version, so it does not run ahead of the
    // file on disk.
    return;
  }
  if (const auto parsed = CVersion::Parse(res)) { VersionRuntime::Inst()->clientResVersion = *parsed; }
}

}  // namespace game
