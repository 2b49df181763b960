// The Config load run synchronously for tools.
#include "client/resources/load_config.h"

#include <memory>

#include "client/resources/lambda_need_resource.h"
#include "client/resources/res_assets.h"
#include "client/resources/res_manager.h"

namespace game {

bool LoadConfigThroughResources(const std::filesystem::path& content_root, std::string* error) {
  eng::ResourceRoots& roots = ResAssets::Inst()->Roots();
  const eng::ResourceRoots previous = roots;
  eng::ResourceRoots only;
  only.Add(content_root, eng::RootKind::Package);
  roots = only;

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
  if (!done) failure = "Config: the load did not end";
  if (!ok && error != nullptr) *error = failure;
  return ok;
}

}  // namespace game
