// One packaged byte file read synchronously: the message finishes inside StartLoad.
#pragma once

#include "client/resources/abs_res_load_msg.h"

namespace game {

class ResLoadMsgBin : public AbsResLoadMsg {
 public:
  void StartLoad() override;
};

}  // namespace game
