// Plain-callback requests for battle code: callers asking for the same short name wait on one
// list (keyed by name only, not by kind) and are all answered by the first load of that name
// to end. Both lists of a name are dropped when its load ends, so a callback is called at most
// once and never for a later load.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/core/singleton.h"
#include "client/resources/i_need_resource.h"

namespace game {

class RuntimeResLoadManager : public Singleton<RuntimeResLoadManager>, public INeedResource {
 public:
  using ResCallback = std::function<void(const ResObject& res)>;

  // Either callback may be empty. A cached resource answers the name's waiting callbacks at once.
  void GetRes(const std::string& url, ResLoadType resType, ResCallback completeCallBack,
              ResCallback errorCallBack);
  void GetSceneRes(const std::string& url, ResCallback completeCallBack, ResCallback errorCallBack = {});
  void GetAnimRes(const std::string& url, ResCallback completeCallBack, ResCallback errorCallBack = {});
  void GetEffectRes(const std::string& url, ResCallback completeCallBack, ResCallback errorCallBack = {});
  void GetEnemyRes(const std::string& url, ResCallback completeCallBack, ResCallback errorCallBack = {});

  void Init() {}
  void ResetMsg() {}
  void ClearMsg() {}

  void OnLoaded(IResLoadMsg& msg) override;
  void OnError(IResLoadMsg& msg) override;

  // Callbacks waiting for url (tests, diagnostics).
  size_t WaitingCount(const std::string& url) const;

 private:
  using CallbackMap = std::unordered_map<std::string, std::vector<ResCallback>>;
  // Takes both lists of url out of the maps (empty when none).
  std::pair<std::vector<ResCallback>, std::vector<ResCallback>> TakeLists(const std::string& url);

  CallbackMap completeCallBackDict_;
  CallbackMap errorCallBackDict_;
};

}  // namespace game
