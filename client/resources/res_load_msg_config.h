// Reloads every settings table, in the settings manager's order, from "Config/<file>" under the
// resource roots. Synchronous: it finishes inside StartLoad. A table that is missing, fails to
// parse or ends with no rows, or a missing row 1 of the global tables, fails the load once with
// the file (and line) named; URL then names the failing table's class. Never cached.
#pragma once

#include <string>

#include "client/resources/abs_res_load_msg.h"

namespace game {

class ResLoadMsgConfig : public AbsResLoadMsg {
 public:
  void StartLoad() override;
  // Frees the load slot and calls the requesters; no caching, no Resource.
  void OnLoadComplete(bool isOk, ResObject res) override;

  // The folder of the tables inside the roots, "Config/"; empty while a tool loads a folder
  // that is a root of its own (LoadConfigFolderThroughResources).
  static std::string& TableFolder();
};

}  // namespace game
