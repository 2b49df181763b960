// One UI package: its description file (LoadURL + "_wdg.bytes"), then the files the toolkit
// says it needs (atlas images), one after another, then the package is added to the toolkit,
// which takes every file through this message's resource callback while it adds. The toolkit
// reads its atlases when it adds a package, so the atlases are loaded first. The message owns
// every file object; the toolkit is told never to destroy or unload them.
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
  void AddToToolkit();

  std::map<std::string, eng::AssetHandle> resourceLoaderAtlas_;  // key: file name cut at its first "."
  std::vector<std::string> pending_files_;
};

}  // namespace game
