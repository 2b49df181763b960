// Asynchronous load of one packaged asset.
#include "client/resources/res_load_msg_ab.h"

namespace game {

void ResLoadMsgAB::StartLoad() { LoadMainAsset(eng::KindFromExtension(LoadURL_)); }

}  // namespace game
