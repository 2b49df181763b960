// Asynchronous load of one packaged asset.
#include "client/resources/res_load_msg_ab.h"

#include "client/resources/res_assets.h"

namespace game {

void ResLoadMsgAB::StartLoad() {
  std::weak_ptr<AbsResLoadMsg> weak = weak_from_this();
  resourceLoader_ = ResAssets::Inst()->Loader().LoadAsync(
      LoadURL_, eng::KindFromExtension(LoadURL_), [weak](const eng::AssetHandle& handle) {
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
