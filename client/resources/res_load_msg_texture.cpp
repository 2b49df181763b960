// Asynchronous load of one image.
#include "client/resources/res_load_msg_texture.h"

#include "client/resources/res_assets.h"

namespace game {

void ResLoadMsgTexture::StartLoad() {
  std::weak_ptr<AbsResLoadMsg> weak = weak_from_this();
  resourceLoader_ = ResAssets::Inst()->Loader().LoadAsync(
      LoadURL_, eng::AssetKind::Texture, [weak](const eng::AssetHandle& handle) {
        const auto self = weak.lock();
        if (self == nullptr) return;
        if (handle.IsLoaded()) {
          self->OnLoadComplete(true, ResObject(handle.GetAsset()));
        } else {
          self->FailLoad(handle.Error());
        }
      });
}

}  // namespace game
