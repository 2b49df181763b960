// The base of every load message: the requesters waiting for the resource, the loader handle
// of the main file, and the finish that frees the load slot, caches a success and calls the
// requesters. Messages are shared: the load manager holds them while queued or loading, the
// resource cache after a success; loader callbacks hold them weakly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/resources/i_need_resource.h"
#include "engine/assets/asset_loader.h"

namespace game {

class AbsResLoadMsg : public IResLoadMsg, public std::enable_shared_from_this<AbsResLoadMsg> {
 public:
  const std::string& URL() const override { return URL_; }
  void SetURL(std::string url) override { URL_ = std::move(url); }
  const std::string& LoadURL() const override { return LoadURL_; }
  void SetLoadURL(std::string load_url) override { LoadURL_ = std::move(load_url); }
  ResLoadType Type() const override { return Type_; }
  void SetType(ResLoadType type) override { Type_ = type; }
  const ResObject& Resource() const override { return Resource_; }
  void AddSameNeedResource(NeedResourcePtr need) override;
  void StartLoad() override {}
  void Dispose() override;
  const std::string& Error() const override { return error_; }

  // Ends the load once (later calls are ignored): frees the load slot, then on success caches
  // this message and sets Resource before calling OnLoaded on each requester; on failure calls
  // OnError on each. Requesters are taken as a snapshot.
  virtual void OnLoadComplete(bool isOk, ResObject res);
  // Ends the load as a failure with the reason (logged as an error).
  void FailLoad(std::string error);

  bool IsFinished() const { return finished_; }
  size_t NeedResourceCount() const { return sameNeedResourceDict_.size(); }

 protected:
  // Marks the end and frees the slot in the load manager; false when the load already ended.
  bool FinishOnce();
  void CallRequesters(bool isOk);
  // Loads LoadURL_ as kind on the loader thread; the message ends with the asset or the
  // loader's error (nothing happens once the message is gone).
  void LoadMainAsset(eng::AssetKind kind);

  std::vector<NeedResourcePtr> sameNeedResourceDict_;  // insertion order, each requester once
  eng::AssetHandle resourceLoader_;
  std::string URL_;
  std::string LoadURL_;
  ResLoadType Type_ = ResLoadType::UI;
  ResObject Resource_;
  std::string error_;
  bool finished_ = false;
};

}  // namespace game
