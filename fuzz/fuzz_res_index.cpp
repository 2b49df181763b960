// The resource index (the shipped res_index.xml, the server's and the client's copies): every
// Res entry as the checker reads it, its size, the stored name its download would take (which
// must stay inside the writable folder whenever one is given) and the entry lookup by file.
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>

#include <pugixml.hpp>

#include "client/update/update_files.h"
#include "client/update/version_def.h"
#include "client/update/vo_upgrade.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  pugi::xml_document doc;
  std::string error;
  if (!game::update_files::ParseXml(fuzz::Text(data, size), game::VersionDef::RES_INDEX_XML, doc, &error)) {
    if (error.empty()) { std::abort(); }
    return 0;
  }
  std::unordered_map<std::string, std::string> digests;
  int entries = 0;
  for (const pugi::xpath_node& node : doc.select_nodes("/Root/Resources/Res")) {
    if (++entries > 256) {
      break;  // the lookups below are quadratic; long indexes add nothing new
    }
    const game::ResElement elem = game::update_files::ToElement(node.node());
    const std::string file = elem.file();
    const std::string md5 = elem.md5();
    (void)elem.SizeOrInvalid();
    digests[file] = md5;
    std::string why;
    const std::string stored = game::update_files::SafeStoredName(file, md5, &why);
    if (stored.empty()) {
      if (why.empty()) {
        std::abort();  // a refusal names its reason
      }
    } else {
      std::string again;
      if (!game::update_files::IsSafeRelativePath(stored, &again)) { std::abort(); }
      if (game::VersionDef::IsMD5FileName(stored)) {
        (void)game::VersionDef::GetMD5SuffixFromFileName(stored);
      }
    }
    // The checker's lookup binds the file name as a query variable: no text of it can change
    // the query, and the entry itself (or an earlier one with its name) is always found.
    if (node.node().attribute("file") && !game::update_files::FindRes(doc, file)) { std::abort(); }
  }
  return 0;
}
