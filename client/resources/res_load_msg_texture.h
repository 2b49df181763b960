// One image decoded by the asset layer's texture loader, asynchronously. Texture names carry
// their extension ("Images/" + "logo.png").
#pragma once

#include "client/resources/abs_res_load_msg.h"

namespace game {

class ResLoadMsgTexture : public AbsResLoadMsg {
 public:
  void StartLoad() override;
};

}  // namespace game
