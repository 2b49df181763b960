// The version checker: decides whether the installed app and resources are current and brings
// the resources up to date. Two resumable tasks, run one after the other with one shared status
// record: CheckUpgrade (local records, the server's version file and index, the verdict) and
// UpdateResource (every differing file, resuming an interrupted one, each recorded at once).
// Its nested tasks run on the kept object "[CoroutineDebugger]". A module singleton; every step
// and every change of the status record runs on the main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "client/core/ref.h"
#include "client/core/singleton.h"
#include "client/update/c_version.h"
#include "client/update/vo_upgrade.h"
#include "engine/core/handle.h"
#include "engine/core/signal.h"
#include "engine/task/routine.h"
#include "engine/task/routine_runner.h"

namespace eng {
class GameObject;
class World;
}  // namespace eng

namespace game {

// The empty component the checker runs its nested tasks on.
class VersionCheckerTaskHost : public eng::RoutineRunner {};

class VersionChecker : public Singleton<VersionChecker> {
 public:
  using ProgressFn = std::function<void(VOUpgrade&)>;

  VersionChecker() = default;
  VersionChecker(const VersionChecker&) = delete;
  VersionChecker& operator=(const VersionChecker&) = delete;
  // Cancels running downloads and removes "[CoroutineDebugger]".
  ~VersionChecker() override;
  void OnCreate() override;

  // Sets checkStatus->status to OK, NeedNewClient, NeedResources or Error.
  eng::Routine CheckUpgrade(std::shared_ptr<VOUpgrade> checkStatus);
  // With status NeedResources: fetches checkStatus->diffResEle and sets OK; otherwise nothing.
  // onProgress gets the record whenever the current file grew.
  eng::Routine UpdateResource(std::shared_ptr<VOUpgrade> checkStatus, ProgressFn onProgress = {});

  VersionCheckerTaskHost* dummyHost() const;

  eng::Handle<eng::GameObject> dummy;
  std::string remoteUrl;
  pugi::xml_document clientRI;
  std::unique_ptr<pugi::xml_document> serverRI;  // null when there is no usable server index
  pugi::xml_document serverVersionXml;
  pugi::xml_document clientVersionXml;
  std::shared_ptr<VOUpgrade> checkStatus;

 private:
  bool PrepareLocalInfo();
  eng::Routine PrepareRemoteInfo(std::shared_ptr<Ref<bool>> ret);
  // Downloads url to path + ".new", checks its signature (url + ".sig") when a public key is
  // given, and only then replaces path.
  eng::Routine FetchVerified(std::shared_ptr<Ref<bool>> ret, std::string url, std::filesystem::path path,
                             int32_t sizeCheckBytes, std::string md5, int64_t cap, std::string publicKey);
  void CheckClientStatus(VOUpgrade& status);
  std::vector<ResElement> CompareRIFiles(const pugi::xml_document& cri, const pugi::xml_document& sri);
  bool CheckResExist(const std::string& reletiveUrl) const;
  eng::Routine DownloadResources(std::shared_ptr<Ref<bool>> ret, std::vector<ResElement> resElems,
                                 ProgressFn onProgress);
  void UpdateCRIForRes(const ResElement& elem);
  void SetAsDownloadingNode(const ResElement& elem);
  void DeleteDownloadingNode();
  void SaveCRI();
  void UpdateLocalResVersion();
  bool LoadVersionXml(bool isFromShipped, const std::string& path, pugi::xml_document& xmldoc,
                      CVersion& appVersion, CVersion& resVersion);
  bool LoadPersistentVersinXml();
  bool CreatePersistentVersionXml();
  bool CopyFileFromShippedDataToPersistent(const std::string& shippedPath,
                                           const std::filesystem::path& writablePath);
  bool CreateUpgradeDir();
  bool RecreateRecordsFromShipped();
  // Starts the routine on the host and returns a wait that holds until it ended.
  std::shared_ptr<eng::IWait> RunOnHost(eng::Routine routine);

  std::unordered_map<std::string, std::string> shippedMD5_;  // the shipped index: file -> md5
  eng::World* dummy_world_ = nullptr;
  eng::Signal<>::Token quit_token_ = 0;
};

}  // namespace game
