// Load message queue and slots.
#include "client/resources/res_load_msg_manager.h"

#include <exception>

#include "client/resources/abs_res_load_msg.h"

namespace game {

// Keeps loads unique and limits how many run at once. SendLoadMsg finds or creates the message for
// a kind and path, DoLoad moves the front of the queue into a slot, and a finished message comes
// back through OnOneLoadMsgComplete, which frees the slot and calls DoLoad again. A message leaves
// the queue when it starts but stays in the dictionary until it ends, so late requesters can still
// join it.
IResLoadHelper& ResLoadMsgManager::Helper() {
  if (resLoadHelper_ == nullptr) { resLoadHelper_ = ResLoadHelper::Inst(); }
  return *resLoadHelper_;
}

void ResLoadMsgManager::SendLoadMsg(const std::string& url, ResLoadType typeRes,
                                    NeedResourcePtr needResource) {
  auto& byPath = loadMsgDicts_[typeRes];
  std::string loadPath = Helper().GetURLByTypeResource(typeRes, url);
  if (const auto it = byPath.find(loadPath); it != byPath.end()) {
    it->second->AddSameNeedResource(std::move(needResource));
    return;
  }
  std::shared_ptr<IResLoadMsg> msg = Helper().CreateLoadMsg(typeRes);
  msg->SetURL(url);
  msg->SetLoadURL(loadPath);
  msg->SetType(typeRes);
  byPath.emplace(std::move(loadPath), msg);
  loadMsgQueue_.push_back(msg);
  // Must come before DoLoad: a synchronous message can finish inside that call and would find no
  // requester to answer.
  msg->AddSameNeedResource(std::move(needResource));
  DoLoad();
}

void ResLoadMsgManager::DoLoad() {
  if (loadingCount_ >= MAX_LOADING || loadMsgQueue_.empty()) { return; }
  std::shared_ptr<IResLoadMsg> msg = std::move(loadMsgQueue_.front());
  loadMsgQueue_.pop_front();
  // Counted before the start, because a synchronous message gives its slot back inside StartLoad.
  ++loadingCount_;
  try {
    msg->StartLoad();
  } catch (const std::exception& e) {
    // A start that throws must still end its load, or its slot would never come back.
    if (auto* abs = dynamic_cast<AbsResLoadMsg*>(msg.get())) {
      abs->FailLoad(msg->LoadURL() + ": " + e.what());
    } else {
      OnOneLoadMsgComplete(*msg);
    }
  }
}

void ResLoadMsgManager::OnOneLoadMsgComplete(IResLoadMsg& loadMsg) {
  if (const auto dict = loadMsgDicts_.find(loadMsg.Type()); dict != loadMsgDicts_.end()) {
    const auto it = dict->second.find(loadMsg.LoadURL());
    // The pointer check keeps a finishing message from erasing another one registered under the
    // same path.
    if (it != dict->second.end() && it->second.get() == &loadMsg) { dict->second.erase(it); }
  }
  if (loadingCount_ > 0) { --loadingCount_; }
  DoLoad();
}

std::shared_ptr<IResLoadMsg> ResLoadMsgManager::FindLoadMsg(ResLoadType typeRes,
                                                            const std::string& loadPath) const {
  const auto dict = loadMsgDicts_.find(typeRes);
  if (dict == loadMsgDicts_.end()) { return nullptr; }
  const auto it = dict->second.find(loadPath);
  return it == dict->second.end() ? nullptr : it->second;
}

}  // namespace game
