// Dotted version numbers (see c_version.h).
#include "client/update/c_version.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace game {

namespace {

// Reads dotted text into a list of integers, writes it back and orders two such lists. Set cuts
// the text at the dots and passes each piece to ParsePiece; the text constructor and Parse both
// rely on it, one throwing on failure and the other returning nullopt. Both constructors start
// from the single part 0.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

bool ParsePiece(std::string_view piece, int32_t* out) {
  piece = Trim(piece);
  // std::from_chars takes a minus sign but no plus, so the plus is dropped first. A lone "+"
  // becomes empty and fails.
  if (!piece.empty() && piece.front() == '+') { piece.remove_prefix(1); }
  if (piece.empty()) { return false; }
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // Refuses values outside int32_t and leftovers, as in "3a".
  if (ec != std::errc() || end != piece.data() + piece.size()) { return false; }
  *out = value;
  return true;
}

}  // namespace

CVersion::CVersion() : parts{0} {}

CVersion::CVersion(std::string_view text) : parts{0} {
  if (!Set(text)) { throw std::invalid_argument("not a version: \"" + std::string(text) + "\""); }
}

bool CVersion::Set(std::string_view text) {
  std::vector<int32_t> read;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    int32_t value = 0;
    // A trailing dot leaves an empty last piece, so "1.2." is refused.
    if (!ParsePiece(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start),
                    &value)) {
      return false;
    }
    read.push_back(value);
    if (dot == std::string_view::npos) { break; }
    start = dot + 1;
  }
  parts = std::move(read);
  return true;
}

std::optional<CVersion> CVersion::Parse(std::string_view text) {
  CVersion v;
  if (!v.Set(text)) { return std::nullopt; }
  return v;
}

std::string CVersion::ToString() const {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) { out += '.'; }
    out += std::to_string(parts[i]);
  }
  return out;
}

int CVersion::Compare(const CVersion& a, const CVersion& b) {
  const size_t n = std::max(a.parts.size(), b.parts.size());
  for (size_t i = 0; i < n; ++i) {
    // "1.2" equals "1.2.0", and "1.10" against "1.9" gives -1 because 10 > 9 as numbers.
    const int32_t x = i < a.parts.size() ? a.parts[i] : 0;
    const int32_t y = i < b.parts.size() ? b.parts[i] : 0;
    if (x > y) { return -1; }
    if (x < y) { return 1; }
  }
  return 0;
}

}  // namespace game
