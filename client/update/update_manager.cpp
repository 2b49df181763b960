// The upgrade state machine (see update_manager.h).
#include "client/update/update_manager.h"

#include <memory>
#include <system_error>

#include "client/diagnostics/log_w.h"
#include "client/update/upgrade_utils.h"
#include "client/update/version_def.h"

namespace game {

// Prepares the upgrade folder when its single state is entered, and reads version files for
// callers. OnCreate registers that state, and Enter then creates the folder, logging a failure and
// not reporting it.
void StateUpgradeLocalXML::Enter(std::any /*param*/) {
  std::error_code ec;
  const std::filesystem::path dir = UpgradeConsts::PRESIS_UPGRADE_DIR();
  if (!std::filesystem::is_directory(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec) { LogW::Error("cannot create {0}: {1}", dir.string(), ec.message()); }
  }
}

void UpdateManager::OnCreate() {
  Singleton<UpdateManager>::OnCreate();
  AddState(TypeStateUpgrade::LocalXML, std::make_unique<StateUpgradeLocalXML>());
}

void UpdateManager::LoadVersionXML(const std::string& path, pugi::xml_document& xmldoc) {
  // LoadXML returns false without touching the document when neither file exists, so resetting
  // first keeps content of an earlier load from showing through.
  xmldoc.reset();
  UpgradeUtils::LoadXML(path, xmldoc);
}

}  // namespace game
