// One item of a load list.
#pragma once

#include <string>

#include "client/resources/res_load_type.h"

namespace game {

struct VOResLoadInfo {
  ResLoadType Type = ResLoadType::UI;
  std::string URL;
  // Filled in the copy an error callback receives: why the item failed, naming the file.
  std::string Error;
};

}  // namespace game
