// The installed resources' digests and versions (see version_runtime.h).
#include "client/update/version_runtime.h"

#include <system_error>

#include "client/diagnostics/log_w.h"
#include "client/update/update_files.h"
#include "client/update/version_def.h"
#include "engine/platform/paths.h"

namespace game {

void VersionRuntime::OnCreate() { LoadResIndex(); }

// An index in the writable folder takes precedence even when it is broken: a parse error there
// returns false without trying the shipped copy. After a failed reload dictMD5 still holds the
// previous entries while the flag is false, so check IsMD5ResAvailable before relying on the map.
bool VersionRuntime::LoadResIndex() {
  _isMD5ResAvailable = false;
  const std::filesystem::path cri = VersionDef::PRESIS_UPGRADE_DIR() / VersionDef::CRI_XML;
  const std::filesystem::path shipped = eng::Paths::ContentPath() / VersionDef::RES_INDEX_XML;
  std::error_code ec;
  pugi::xml_document doc;
  std::string error;
  bool loaded = false;
  if (std::filesystem::is_regular_file(cri, ec)) {
    loaded = update_files::LoadXml(cri, doc, &error);
  } else if (std::filesystem::is_regular_file(shipped, ec)) {
    loaded = update_files::LoadXml(shipped, doc, &error);
  } else {
    return false;
  }
  if (!loaded) {
    LogW::Error("LoadResIndex: {0}", error);
    return false;
  }
  // Cleared only once the new index has parsed, so files dropped from it don't keep their old
  // digests.
  dictMD5.clear();
  for (const pugi::xpath_node& node : doc.select_nodes("/Root/Resources/Res")) {
    // pugixml gives "" for a missing attribute, so an entry without a file name lands under the
    // empty key.
    dictMD5[node.node().attribute("file").value()] = node.node().attribute("md5").value();
  }
  _isMD5ResAvailable = true;
  return true;
}

bool VersionRuntime::GetFileMD5(const std::string& /*path*/, std::string& md5) const {
  md5.clear();
  return true;
}

}  // namespace game
