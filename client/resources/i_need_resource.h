// The requester contract and the load-message interface. A requester registers on the message
// of the resource it waits for and is called once when that load ends; it reads Resource() (or
// asks ResManager again) to get the object.
#pragma once

#include <memory>
#include <string>

#include "client/resources/res_load_type.h"
#include "client/resources/res_object.h"

namespace game {

class IResLoadMsg;

class INeedResource {
 public:
  virtual ~INeedResource() = default;
  virtual void OnLoaded(IResLoadMsg& msg) = 0;
  virtual void OnError(IResLoadMsg& msg) = 0;
};

// Requesters are held by the message until its load ends. A module that outlives every load
// (a singleton) is passed without ownership through Unowned().
using NeedResourcePtr = std::shared_ptr<INeedResource>;
inline NeedResourcePtr Unowned(INeedResource* need) { return NeedResourcePtr(NeedResourcePtr(), need); }

// One load of one resource.
class IResLoadMsg {
 public:
  virtual ~IResLoadMsg() = default;
  // The short name the first requester asked for.
  virtual const std::string& URL() const = 0;
  virtual void SetURL(std::string url) = 0;
  // The load path ("Enemies/enemy_a.prefab").
  virtual const std::string& LoadURL() const = 0;
  virtual void SetLoadURL(std::string load_url) = 0;
  virtual ResLoadType Type() const = 0;
  virtual void SetType(ResLoadType type) = 0;
  // Empty until a successful load.
  virtual const ResObject& Resource() const = 0;
  // A requester added twice is held once; requesters are called in the order they were added.
  virtual void AddSameNeedResource(NeedResourcePtr need) = 0;
  virtual void StartLoad() = 0;
  virtual void Dispose() = 0;
  // Why the load failed, naming the file (and line or object path where there is one); empty
  // while loading and after a success.
  virtual const std::string& Error() const = 0;
};

}  // namespace game
