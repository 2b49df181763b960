// The upgrade state machine of the earlier upgrade design: one registered state,
// StateUpgradeLocalXML, which prepares the lower-case "upgrade" folder. Nothing in the client
// creates it; it is kept for tools and scripts.
#pragma once

#include <any>
#include <string>

#include <pugixml.hpp>

#include "client/core/bo_state.h"
#include "client/core/i_state.h"
#include "client/core/singleton.h"
#include "client/update/c_version.h"

namespace game {

enum class TypeStateUpgrade { LocalXML = 0 };

class IStateUpgrade : public IState {};

class AbsStateUpgrade : public IStateUpgrade {
 public:
  void Enter(std::any /*param*/) override {}
  void Exit() override {}
};

class StateUpgradeLocalXML : public AbsStateUpgrade {
 public:
  // Creates writable folder + "/upgrade" when missing.
  void Enter(std::any param) override;
  std::string ToString() const override { return "StateUpgradeLocalXML"; }
};

// Not registered: no behaviour of its own.
class StateUpgradeLoadVerXMLRemote : public AbsStateUpgrade {
 public:
  std::string ToString() const override { return "StateUpgradeLoadVerXMLRemote"; }
};

class UpdateManager : public Singleton<UpdateManager>, public BOState<TypeStateUpgrade, IStateUpgrade> {
 public:
  void OnCreate() override;
  // The shipped file path when it exists, else the file path; xmldoc stays empty otherwise.
  void LoadVersionXML(const std::string& path, pugi::xml_document& xmldoc);

  CVersion clientAppVersion;
  CVersion clientResVersion;
};

}  // namespace game
