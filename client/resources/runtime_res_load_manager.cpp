// Plain-callback resource requests merged by name.
#include "client/resources/runtime_res_load_manager.h"

#include "client/resources/res_manager.h"

namespace game {

void RuntimeResLoadManager::GetRes(const std::string& url, ResLoadType resType, ResCallback completeCallBack,
                                   ResCallback errorCallBack) {
  // Callbacks are queued before the request, since a synchronous kind calls OnLoaded inside it and
  // would find no list. Empty callbacks are never stored, so the loops that call them need no
  // check.
  if (completeCallBack) { completeCallBackDict_[url].push_back(std::move(completeCallBack)); }
  if (errorCallBack) { errorCallBackDict_[url].push_back(std::move(errorCallBack)); }
  const ResObject res = ResManager::Inst()->GetRes(url, resType, static_cast<INeedResource*>(this));
  // True only for a cached resource; after a load, even a synchronous one, res is empty and
  // OnLoaded has the job. Callbacks queued by earlier callers of this name are answered here too,
  // and the error list taken along with them is dropped uncalled.
  if (res && completeCallBackDict_.contains(url)) {
    // The lists are taken out first: a callback that asks again starts a fresh list.
    auto lists = TakeLists(url);
    for (const ResCallback& callback : lists.first) { callback(res); }
  }
}

// This and the next three forms only fix the kind; queueing and answering are the same as in
// GetRes.
void RuntimeResLoadManager::GetSceneRes(const std::string& url, ResCallback completeCallBack,
                                        ResCallback errorCallBack) {
  GetRes(url, ResLoadType::Scene, std::move(completeCallBack), std::move(errorCallBack));
}
void RuntimeResLoadManager::GetAnimRes(const std::string& url, ResCallback completeCallBack,
                                       ResCallback errorCallBack) {
  GetRes(url, ResLoadType::Anim, std::move(completeCallBack), std::move(errorCallBack));
}
void RuntimeResLoadManager::GetEffectRes(const std::string& url, ResCallback completeCallBack,
                                         ResCallback errorCallBack) {
  GetRes(url, ResLoadType::Effect, std::move(completeCallBack), std::move(errorCallBack));
}
void RuntimeResLoadManager::GetEnemyRes(const std::string& url, ResCallback completeCallBack,
                                        ResCallback errorCallBack) {
  GetRes(url, ResLoadType::Enemies, std::move(completeCallBack), std::move(errorCallBack));
}

// Both lists leave the maps whatever the outcome, because one result settles the name: success
// discards the error callbacks and failure the success ones.
std::pair<std::vector<RuntimeResLoadManager::ResCallback>, std::vector<RuntimeResLoadManager::ResCallback>>
RuntimeResLoadManager::TakeLists(const std::string& url) {
  std::pair<std::vector<ResCallback>, std::vector<ResCallback>> lists;
  if (auto it = completeCallBackDict_.find(url); it != completeCallBackDict_.end()) {
    lists.first = std::move(it->second);
    completeCallBackDict_.erase(it);
  }
  if (auto it = errorCallBackDict_.find(url); it != errorCallBackDict_.end()) {
    lists.second = std::move(it->second);
    errorCallBackDict_.erase(it);
  }
  return lists;
}

void RuntimeResLoadManager::OnLoaded(IResLoadMsg& msg) {
  // Taken before any callback runs, so new requests made by a callback do not change the vector
  // being walked. If two loads of one name are under way, the second to end finds nothing left
  // from before the first and calls nobody.
  auto lists = TakeLists(msg.URL());
  // The copy shares ownership of an asset, which keeps it alive through the loop even if a
  // callback clears it from the cache.
  const ResObject res = msg.Resource();
  for (const ResCallback& callback : lists.first) { callback(res); }
}

void RuntimeResLoadManager::OnError(IResLoadMsg& msg) {
  auto lists = TakeLists(msg.URL());
  // Error callbacks receive only the message's resource; the error text is not passed on.
  for (const ResCallback& callback : lists.second) { callback(msg.Resource()); }
}

// Counts callbacks, not callers: one request with both callbacks plus one with only a success
// callback gives 3. It looks up with find, so asking never creates an empty list that GetRes would
// take for a waiting one.
size_t RuntimeResLoadManager::WaitingCount(const std::string& url) const {
  size_t n = 0;
  if (const auto it = completeCallBackDict_.find(url); it != completeCallBackDict_.end()) {
    n += it->second.size();
  }
  if (const auto it = errorCallBackDict_.find(url); it != errorCallBackDict_.end()) {
    n += it->second.size();
  }
  return n;
}

}  // namespace game
