// The loading progress record sent with LOADING_UI_UPDATE by the Load state.
#pragma once

#include <string>

namespace game {

struct VOLoadingUpdateInfo {
  std::string content;  // "已加载:<item>(<percent>%)", or "加载出错:<item>" on a failure
  int percent = 0;      // 0..100, loaded items / items to load, truncated
  // The load stopped on a failure: the loading view shows content, since nothing retries.
  bool isError = false;
  // The hot update's progress (file name and count): the loading view shows content too.
  bool showContent = false;
};

}  // namespace game
