// One packaged asset (prefab template, animation clip, sound, shader bytes) loaded asynchronously;
// the asset kind follows the load path's extension.
#pragma once

#include "client/resources/abs_res_load_msg.h"

namespace game {

class ResLoadMsgAB : public AbsResLoadMsg {
 public:
  void StartLoad() override;
};

}  // namespace game
