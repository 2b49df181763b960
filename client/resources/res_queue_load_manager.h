// Loads a list of resources strictly one after another, reporting progress per item, the end
// of the list and the first failure (the start-up resources go through it). After a failure it
// stays busy until Stop. Synchronous items (the settings tables) may run a list to its end
// inside Load.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "client/core/singleton.h"
#include "client/resources/i_need_resource.h"
#include "client/resources/vo_res_load_info.h"

namespace game {

class ResQueueLoadManager : public Singleton<ResQueueLoadManager>, public INeedResource {
 public:
  using CompleteCallback = std::function<void()>;
  using InfoCallback = std::function<void(const VOResLoadInfo& info)>;

  // Refused with the error "ResQueueLoadManager is busy!" while a list is loading.
  void Load(const std::vector<VOResLoadInfo>& loadQueue, CompleteCallback completeCallback,
            InfoCallback errorCallback, InfoCallback progressCallback);
  // Clears each item from the cache, then collects unreferenced files; refused while busy.
  void Unload(const std::vector<VOResLoadInfo>& unloadQueue);
  // Abandons the list; a load already asked for still ends, and its answer is ignored.
  void Stop();
  bool IsLoading() const { return IsLoading_; }

  void OnLoaded(IResLoadMsg& msg) override;
  void OnError(IResLoadMsg& msg) override;

 private:
  void DoLoad();
  void OnComplete();
  void ItemLoaded();
  // An answer belongs to the item waited for; one for a list abandoned by Stop is ignored.
  bool IsCurrent(const IResLoadMsg& msg) const;

  std::deque<VOResLoadInfo> loadQueue_;
  CompleteCallback completeCallback_;
  InfoCallback errorCallback_;
  InfoCallback progressCallback_;
  VOResLoadInfo current_;
  bool IsLoading_ = false;
  std::string current_path_;  // load path of current_
  bool waiting_ = false;      // an answer for current_ is due
};

}  // namespace game
