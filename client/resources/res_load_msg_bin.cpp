// Synchronous load of one byte file.
#include "client/resources/res_load_msg_bin.h"

#include "client/resources/res_assets.h"

namespace game {

void ResLoadMsgBin::StartLoad() {
  resourceLoader_ = ResAssets::Inst()->Loader().LoadSync(LoadURL_, eng::AssetKind::Bytes);
  if (resourceLoader_.IsLoaded()) {
    OnLoadComplete(true, ResObject(resourceLoader_.GetAsset()));
  } else {
    FailLoad(resourceLoader_.Error());
  }
}

}  // namespace game
