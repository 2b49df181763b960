// Per resource kind: the load path (folder prefix and extension around the short name) and
// the class of load message that reads it.
#pragma once

#include <memory>
#include <string>

#include "client/core/singleton.h"
#include "client/resources/i_need_resource.h"

namespace game {

class IResLoadHelper {
 public:
  virtual ~IResLoadHelper() = default;
  virtual std::string GetURLByTypeResource(ResLoadType typeRes, const std::string& url) const = 0;
  virtual std::shared_ptr<IResLoadMsg> CreateLoadMsg(ResLoadType typeRes) const = 0;
};

// UI kinds "Wdg/", "Cannons/", "Bullet/", "Net/" + u; templates "<Folder>/" + u + ".prefab";
// Anim ".anim", Audio "Music/" + u + ".mp3", BinSync "Bin/" + u + ".bin", Texture "Images/" + u,
// Config and Shader u unchanged, AB u + ".prefab"; any other value u unchanged.
class ResLoadHelper : public Singleton<ResLoadHelper>, public IResLoadHelper {
 public:
  std::string GetURLByTypeResource(ResLoadType typeRes, const std::string& url) const override;
  std::shared_ptr<IResLoadMsg> CreateLoadMsg(ResLoadType typeRes) const override;
};

}  // namespace game
