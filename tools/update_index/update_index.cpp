// The shipped update files (see update_index.h).
#include "tools/update_index/update_index.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <openssl/evp.h>

namespace parapet::update_index {

namespace fs = std::filesystem;

namespace {

// Turns a content folder into a sorted list of entries and renders that list, and the version
// data, as XML text. Scan reads each accepted file whole and hashes it through Md5Hex; IndexXml
// and VersionXml are pure string builders that pass outside text through Escape so it cannot break
// out of an attribute. WriteIfChanged is separate and puts finished text on disk. The functions
// share no state, and the same entries give the same bytes.
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) { throw std::runtime_error("cannot read " + path.string()); }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    // High four bits first: the byte 0x3F becomes "3f".
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0xF];
  }
  return out;
}

std::vector<Entry> Scan(const fs::path& root) {
  std::vector<Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) { continue; }
    const std::string rel = fs::relative(item.path(), root).generic_string();
    // The index cannot hold its own digest, so both outputs are left out. The comparison uses the
    // relative path, so a "version.xml" in a subfolder is still listed.
    if (rel == "version.xml" || rel == "res_index.xml") { continue; }
    bool hidden = false;
    // A leading dot on any part of the path hides the file, so "a/.cache/b" is skipped as well.
    for (const auto& part : fs::path(rel)) { hidden |= part.string().starts_with("."); }
    if (hidden) { continue; }
    for (const char c : rel) {
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
      // rejected as control characters.
      if (static_cast<unsigned char>(c) < 0x20 || c == '\\') {
        throw std::runtime_error("the path " + rel + " cannot go into a resource index");
      }
    }
    const std::string bytes = ReadAll(item.path());
    entries.push_back({rel, static_cast<int64_t>(bytes.size()), Md5Hex(bytes)});
  }
  // Directory iteration has no defined order; sorting keeps the index text, and so its MD5, the
  // same for the same files.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.file < b.file; });
  return entries;
}

std::string IndexXml(const std::vector<Entry>& entries) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>\n  <Resources>\n";
  for (const Entry& e : entries) {
    out << "    <Res file=\"" << Escape(e.file) << "\" size=\"" << e.size << "\" md5=\"" << e.md5
        << "\" />\n";
  }
  out << "  </Resources>\n</Root>\n";
  return out.str();
}

// Extra attributes follow in the order given. Values are escaped but names are written as they
// are, so callers must pass valid XML names.
std::string VersionXml(const std::string& app_version, const std::string& res_version,
                       const std::vector<std::pair<std::string, std::string>>& attributes) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Upgrade app_version=\"" +
                    Escape(app_version) + "\" res_version=\"" + Escape(res_version) + "\"";
  for (const auto& [name, value] : attributes) { out += " " + name + "=\"" + Escape(value) + "\""; }
  return out + " />\n";
}

// An existing file that cannot be read is treated as different and replaced.
bool WriteIfChanged(const fs::path& path, const std::string& text) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    try {
      if (ReadAll(path) == text) { return false; }
    } catch (const std::exception&) {}
  }
  // The temporary sits beside the target so that the rename stays within one directory. The inner
  // block closes the stream before the rename.
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) { throw std::runtime_error("cannot write " + temp.string()); }
  }
  fs::rename(temp, path);
  return true;
}

}  // namespace parapet::update_index
