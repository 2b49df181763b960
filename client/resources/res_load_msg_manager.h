// Turns requests into load messages, one per kind and load path, merges requesters of a
// resource that is already queued or loading, and runs at most MAX_LOADING loads at once; the
// rest wait first in, first out. Synchronous messages finish inside their start, so one start
// can run a whole chain of them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "client/core/singleton.h"
#include "client/resources/i_need_resource.h"
#include "client/resources/res_load_helper.h"

namespace game {

class ResLoadMsgManager : public Singleton<ResLoadMsgManager> {
 public:
  static constexpr int32_t MAX_LOADING = 2;

  // The helper must outlive the manager (the ResLoadHelper singleton does); none set means
  // ResLoadHelper.
  void Init(IResLoadHelper* resLoadHelper) { resLoadHelper_ = resLoadHelper; }
  // Joins the message of (typeRes, load path) when there is one, else queues a new one.
  // needResource may be null (a load nobody waits for).
  void SendLoadMsg(const std::string& url, ResLoadType typeRes, NeedResourcePtr needResource);
  // Called by every message when it finishes: forgets it, frees its slot, starts the next.
  void OnOneLoadMsgComplete(IResLoadMsg& loadMsg);

  // The load path a request for (typeRes, url) uses.
  std::string LoadPathOf(ResLoadType typeRes, const std::string& url) {
    return Helper().GetURLByTypeResource(typeRes, url);
  }

  int32_t LoadingCount() const { return loadingCount_; }
  size_t QueuedCount() const { return loadMsgQueue_.size(); }
  // The message queued or loading under (typeRes, load path), or null.
  std::shared_ptr<IResLoadMsg> FindLoadMsg(ResLoadType typeRes, const std::string& loadPath) const;

 private:
  void DoLoad();
  IResLoadHelper& Helper();

  std::map<ResLoadType, std::unordered_map<std::string, std::shared_ptr<IResLoadMsg>>> loadMsgDicts_;
  std::deque<std::shared_ptr<IResLoadMsg>> loadMsgQueue_;
  int32_t loadingCount_ = 0;
  IResLoadHelper* resLoadHelper_ = nullptr;
};

}  // namespace game
