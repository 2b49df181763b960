// The shared finish of every load message.
#include "client/resources/abs_res_load_msg.h"

#include <algorithm>
#include <exception>

#include "client/diagnostics/log_w.h"
#include "client/resources/res_assets.h"
#include "client/resources/res_load_msg_manager.h"
#include "client/resources/res_manager.h"

namespace game {

// Requesters are compared by address, so one that asks twice for the same resource is called once.
// Null is ignored.
void AbsResLoadMsg::AddSameNeedResource(NeedResourcePtr need) {
  if (need == nullptr) { return; }
  const bool known = std::any_of(sameNeedResourceDict_.begin(), sameNeedResourceDict_.end(),
                                 [&](const NeedResourcePtr& n) { return n.get() == need.get(); });
  if (!known) { sameNeedResourceDict_.push_back(std::move(need)); }
}

// finished_ and error_ keep their values, so a message that has ended cannot end again after this.
void AbsResLoadMsg::Dispose() {
  sameNeedResourceDict_.clear();
  sameNeedResourceDict_.shrink_to_fit();
  resourceLoader_.Release();
  Resource_ = {};
  URL_.clear();
  LoadURL_.clear();
}

bool AbsResLoadMsg::FinishOnce() {
  if (finished_) { return false; }
  // Set before the manager is called, so a nested finish from there returns false.
  finished_ = true;
  ResLoadMsgManager::Inst()->OnOneLoadMsgComplete(*this);
  return true;
}

void AbsResLoadMsg::LoadMainAsset(eng::AssetKind kind) {
  // The message must already be owned by a shared_ptr; otherwise this pointer is empty and the
  // callback does nothing.
  std::weak_ptr<AbsResLoadMsg> weak = weak_from_this();
  resourceLoader_ =
      ResAssets::Inst()->Loader().LoadAsync(LoadURL_, kind, [weak](const eng::AssetHandle& handle) {
        const auto self = weak.lock();
        if (self == nullptr) { return; }
        if (handle.IsLoaded()) {
          self->OnLoadComplete(true, ResObject(handle.GetAsset()));
        } else {
          self->FailLoad(handle.Error());
        }
      });
}

void AbsResLoadMsg::CallRequesters(bool isOk) {
  // The copy keeps the requesters alive and the loop valid if a call adds one or disposes this
  // message. One added during the loop is not called by it.
  const std::vector<NeedResourcePtr> snapshot = sameNeedResourceDict_;
  for (const NeedResourcePtr& need : snapshot) {
    // One requester that throws must not cost the others their call.
    try {
      if (isOk) {
        need->OnLoaded(*this);
      } else {
        need->OnError(*this);
      }
    } catch (const std::exception& e) {
      LogW::Error("Resource requester failed for {0} ({1}): {2}", URL_, ResLoadTypeName(Type_), e.what());
    }
  }
}

void AbsResLoadMsg::OnLoadComplete(bool isOk, ResObject res) {
  const auto self = shared_from_this();  // the manager drops its reference in FinishOnce
  if (!FinishOnce()) { return; }
  // A failure is not added to the cache. On success Resource_ is set before the requesters run, so
  // OnLoaded can read it.
  if (isOk) {
    ResManager::Inst()->AddRes(URL_, self, Type_);
    Resource_ = std::move(res);
  }
  CallRequesters(isOk);
}

void AbsResLoadMsg::FailLoad(std::string error) {
  // A late failure neither logs nor replaces error_. Otherwise error_ is set first, so OnError can
  // read the reason.
  if (finished_) { return; }
  error_ = std::move(error);
  LogW::Error("Load res failed: {0} ({1}): {2}", URL_, ResLoadTypeName(Type_), error_);
  OnLoadComplete(false, {});
}

}  // namespace game
