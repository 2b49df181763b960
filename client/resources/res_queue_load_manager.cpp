// Queued loading of a resource list.
#include "client/resources/res_queue_load_manager.h"

#include "client/diagnostics/log_w.h"
#include "client/resources/res_load_msg_manager.h"
#include "client/resources/res_manager.h"

namespace game {

void ResQueueLoadManager::Load(const std::vector<VOResLoadInfo>& loadQueue, CompleteCallback completeCallback,
                               InfoCallback errorCallback, InfoCallback progressCallback) {
  if (IsLoading_) {
    LogW::Error("ResQueueLoadManager is busy!");
    return;
  }
  // The callbacks and the busy flag must be set before DoLoad, which can run synchronous or cached
  // items, and so the whole list, before it returns. An empty list completes right here with no
  // progress call.
  completeCallback_ = std::move(completeCallback);
  errorCallback_ = std::move(errorCallback);
  progressCallback_ = std::move(progressCallback);
  IsLoading_ = true;
  loadQueue_.assign(loadQueue.begin(), loadQueue.end());
  DoLoad();
}

void ResQueueLoadManager::DoLoad() {
  if (loadQueue_.empty()) {
    OnComplete();
    return;
  }
  current_ = std::move(loadQueue_.front());
  loadQueue_.pop_front();
  current_.Error.clear();
  // Answers carry a load path, so the path of the awaited item is worked out now for IsCurrent to
  // compare.
  current_path_ = ResLoadMsgManager::Inst()->LoadPathOf(current_.Type, current_.URL);
  // Must be set before the request: a synchronous kind answers inside GetRes, and IsCurrent would
  // reject that answer otherwise. GetRes then returns empty, so the item is not counted twice.
  waiting_ = true;
  // A cached item counts as loaded at once; otherwise the answer comes later (or, for a
  // synchronous kind, already came inside this call).
  if (ResManager::Inst()->GetRes(current_.URL, current_.Type, static_cast<INeedResource*>(this))) {
    ItemLoaded();
  }
}

void ResQueueLoadManager::OnComplete() {
  // Cleared before the callback, so IsLoading is already false there and an Unload from it is not
  // refused.
  IsLoading_ = false;
  if (completeCallback_) { completeCallback_(); }
}

void ResQueueLoadManager::ItemLoaded() {
  if (!IsLoading_ || !waiting_) { return; }
  // Cleared first, so a second answer for the same item cannot advance the list again.
  waiting_ = false;
  if (progressCallback_) { progressCallback_(current_); }
  DoLoad();
}

bool ResQueueLoadManager::IsCurrent(const IResLoadMsg& msg) const {
  return IsLoading_ && waiting_ && msg.Type() == current_.Type && msg.LoadURL() == current_path_;
}

void ResQueueLoadManager::OnLoaded(IResLoadMsg& msg) {
  if (IsCurrent(msg)) { ItemLoaded(); }
}

void ResQueueLoadManager::OnError(IResLoadMsg& msg) {
  if (!IsCurrent(msg)) { return; }
  // The list does not move on and IsLoading_ stays set, but a late answer for this item no longer
  // counts.
  waiting_ = false;
  VOResLoadInfo failed = current_;
  failed.Error = msg.Error();
  if (errorCallback_) { errorCallback_(failed); }
}

void ResQueueLoadManager::Stop() {
  IsLoading_ = false;
  waiting_ = false;
  loadQueue_.clear();
}

void ResQueueLoadManager::Unload(const std::vector<VOResLoadInfo>& unloadQueue) {
  if (IsLoading_) {
    LogW::Error("ResQueueLoadManager is busy!");
    return;
  }
  // Entries are cleared before the single collect, because cached messages would still hold their
  // files.
  for (const VOResLoadInfo& info : unloadQueue) { ResManager::Inst()->ClearRes(info.URL, info.Type); }
  ResManager::Inst()->KResourceModuleCollect();
}

}  // namespace game
