#include "client/utils/string_utils.h"

#include <charconv>
#include <cstdint>

namespace game {

bool StringUtils::haveExtension(std::string_view filename) { return filename.find('.') != std::string_view::npos; }

std::string StringUtils::Int2ChineseNum(long long number) {
  static constexpr std::string_view kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  const std::string decimal = std::to_string(number);
  std::string out;
  out.reserve(decimal.size() * 3);
  for (char c : decimal) {
    if (c >= '0' && c <= '9') {
      out += kDigits[c - '0'];
    } else {
      out += c;
    }
  }
  return out;
}

int StringUtils::String2Int(std::string_view int_string) {
  // Surrounding blanks are tolerated, a leading '+' too; anything else makes the text invalid.
  while (!int_string.empty() && (int_string.front() == ' ' || int_string.front() == '\t')) int_string.remove_prefix(1);
  while (!int_string.empty() && (int_string.back() == ' ' || int_string.back() == '\t')) int_string.remove_suffix(1);
  if (!int_string.empty() && int_string.front() == '+') int_string.remove_prefix(1);
  int value = 0;
  const char* end = int_string.data() + int_string.size();
  auto [ptr, ec] = std::from_chars(int_string.data(), end, value);
  if (ec != std::errc() || ptr != end || int_string.empty()) return 0;
  return value;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<uint8_t>(text[i]);
    int len = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
      len = 1;
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      len = 2;
      cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
      len = 3;
      cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
      len = 4;
      cp = b0 & 0x07;
    }
    bool ok = len > 0 && i + len <= text.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto b = static_cast<uint8_t>(text[i + k]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
      } else {
        cp = (cp << 6) | (b & 0x3F);
      }
    }
    if (!ok) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace game
