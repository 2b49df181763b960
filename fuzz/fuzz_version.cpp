// The version file as the update reads it. The first byte picks the form: odd, as served (the
// 4-byte length prefix, then the XML; with bit 1 set, a prefix of 0..7 bytes, which must be
// refused below 4), even, as stored (the XML alone: the shipped file and the kept copies). Then what the
// checker takes from it: the Upgrade element's versions, addresses and notice. Errors are reported, never
// crashes; a version reads back as itself.
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "client/update/c_version.h"
#include "client/update/update_files.h"
#include "client/update/update_url.h"
#include "client/update/version_def.h"
#include "fuzz/fuzz_common.h"

namespace {

void CheckVersion(const char* text) {
  const auto version = game::CVersion::Parse(text);
  if (!version) { return; }
  const auto again = game::CVersion::Parse(version->ToString());
  if (!again || *again != *version) {
    std::abort();  // the text form must read back as the same version
  }
  (void)game::CVersion::Compare(*version, game::CVersion("1.0"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size == 0) { return 0; }
  const bool served = (data[0] & 1) != 0;
  std::span<const uint8_t> xml(data + 1, size - 1);
  if (served) {
    std::string why;
    const size_t prefix_bytes = (data[0] & 2) != 0 ? (data[0] >> 2) % 8 : 4;
    const auto cut = game::update_files::CutLengthPrefix(xml, prefix_bytes, &why);
    if (!cut) {
      if (why.empty()) {
        std::abort();  // a refusal names its reason
      }
      return 0;
    }
    if (prefix_bytes < 4 || cut->kept.size() > cut->after_prefix ||
        cut->after_prefix + prefix_bytes != xml.size()) {
      std::abort();
    }
    if (!cut->complete()) { return 0; }
    xml = cut->kept;
  }
  pugi::xml_document doc;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(xml.data()), xml.size());
  if (!game::update_files::ParseXml(text, game::VersionDef::VERSION_XML, doc, &error)) {
    if (error.empty()) { std::abort(); }
    return 0;
  }
  const pugi::xml_node upgrade = doc.child(game::VersionDef::UPGRADE);
  CheckVersion(upgrade.attribute(game::VersionDef::APP_VERSION).value());
  CheckVersion(upgrade.attribute(game::VersionDef::RES_VERSION).value());
  for (const char* name : {game::VersionDef::RI_URL, game::VersionDef::UPDATE_URL}) {
    const std::string url = upgrade.attribute(name).value();
    std::string why;
    (void)game::update_url::IsAllowed(url, &why);
    (void)game::update_url::Resolve("https://update.invalid/root/version.xml", url);
  }
  const std::string notice = upgrade.attribute(game::VersionDef::NOTICE).value();
  (void)notice.find_first_not_of(" \t\r\n");
  return 0;
}
