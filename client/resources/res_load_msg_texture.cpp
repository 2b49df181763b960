// Asynchronous load of one image.
#include "client/resources/res_load_msg_texture.h"

namespace game {

void ResLoadMsgTexture::StartLoad() { LoadMainAsset(eng::AssetKind::Texture); }

}  // namespace game
