// One UI package: its description file (LoadURL + "_wdg.bytes"), handed to the UI toolkit
// through the package hooks, then the atlas files the toolkit names, one after another. The
// message owns every file object; the toolkit is told never to destroy or unload them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "client/resources/abs_res_load_msg.h"
#include "client/resources/ui_package_bridge.h"

namespace game {

class ResLoadMsgUiPackage : public AbsResLoadMsg {
 public:
  void StartLoad() override;
  // Also releases every atlas handle.
  void Dispose() override;

  // The toolkit's request for one file of the package.
  UiPackageFile LoadResource(const std::string& name, const std::string& extension, const std::string& type);
  size_t AtlasCount() const { return resourceLoaderAtlas_.size(); }

 private:
  void OnDescriptionLoaded(const eng::AssetHandle& handle);
  void LoadNextAtlas();

  std::map<std::string, eng::AssetHandle> resourceLoaderAtlas_;  // key: file name cut at its first "."
  std::vector<std::string> pending_files_;
  std::shared_ptr<eng::ui::UIPackage> package_;
};

}  // namespace game
