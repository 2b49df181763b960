// The Config load run synchronously for tools.
#include "client/resources/load_config.h"

#include <memory>

#include "client/resources/lambda_need_resource.h"
#include "client/resources/res_assets.h"
#include "client/resources/res_load_msg_config.h"
#include "client/resources/res_manager.h"

namespace game {

namespace {

// Runs the Config load against one temporary resource root and reports the outcome as a bool and a
// text. Both public functions come through here; they differ only in the folder prefix put before
// the table names. The loader's roots and the config message's table folder are shared state, so
// both are copied, replaced for the request and put back afterwards.
bool LoadThroughRoot(const std::filesystem::path& root, const std::string& table_folder, std::string* error) {
  eng::ResourceRoots& roots = ResAssets::Inst()->Roots();
  const eng::ResourceRoots previous = roots;
  eng::ResourceRoots only;
  only.Add(root, eng::RootKind::Package);
  roots = only;
  // A reference to the string that the config message puts before each table's file name, so
  // assigning to it redirects the load.
  std::string& folder = ResLoadMsgConfig::TableFolder();
  const std::string previous_folder = folder;
  folder = table_folder;

  bool done = false;
  bool ok = false;
  std::string failure;
  auto need = std::make_shared<LambdaNeedResource>(
      [&](IResLoadMsg&) {
        done = true;
        ok = true;
      },
      [&](IResLoadMsg& msg) {
        done = true;
        failure = msg.Error();
      });
  // The Config message is synchronous: it has ended when the request returns.
  ResManager::Inst()->GetRes("Config", ResLoadType::Config, need);
  ResAssets::Inst()->Roots() = previous;
  folder = previous_folder;
  if (!done) { failure = "Config: the load did not end"; }
  if (!ok && error != nullptr) { *error = failure; }
  return ok;
}

}  // namespace

bool LoadConfigThroughResources(const std::filesystem::path& content_root, std::string* error) {
  return LoadThroughRoot(content_root, "Config/", error);
}

bool LoadConfigFolderThroughResources(const std::filesystem::path& config_dir, std::string* error) {
  // With an empty prefix a table is looked up by its bare file name directly under config_dir.
  return LoadThroughRoot(config_dir, "", error);
}

}  // namespace game
