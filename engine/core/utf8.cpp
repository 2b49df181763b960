// UTF-8 decoding and encoding (see utf8.h).
#include "engine/core/utf8.h"

namespace eng::utf8 {

namespace {

// Length and first payload bits of a sequence from its lead byte; 0 for a byte that cannot lead.
int SequenceLength(unsigned char b0, char32_t& bits) {
  if (b0 < 0x80U) {
    bits = b0;
    return 1;
  }
  if ((b0 & 0xE0U) == 0xC0U) {
    bits = b0 & 0x1FU;
    return 2;
  }
  if ((b0 & 0xF0U) == 0xE0U) {
    bits = b0 & 0x0FU;
    return 3;
  }
  if ((b0 & 0xF8U) == 0xF0U) {
    bits = b0 & 0x07U;
    return 4;
  }
  // Reached by continuation bytes, 0x80 to 0xBF, and by 0xF8 to 0xFF.
  return 0;
}

// The well-formed code point at text[i] and its length, or length 0.
int Decode1(std::string_view text, std::size_t i, char32_t& cp) {
  const int len = SequenceLength(static_cast<unsigned char>(text[i]), cp);
  if (len <= 1) { return len; }
  // Subtracting is fine because i is below the size, and it avoids an overflowing i + len.
  if (text.size() - i < static_cast<std::size_t>(len)) {
    return 0;  // cut off by the end
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0U) != 0x80U) { return 0; }
    // Each continuation adds six bits: E2 82 AC starts with 0x2, becomes 0x82, then 0x20AC.
    cp = (cp << 6U) | (b & 0x3FU);
  }
  // Indexed by length, the smallest value that needs that many bytes. C0 80 decodes to 0, below
  // 0x80, and is refused as overlong.
  static constexpr char32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { return 0; }
  return len;
}

}  // namespace

char32_t Next(std::string_view text, std::size_t& i) {
  char32_t cp = 0;
  const int len = Decode1(text, i, cp);
  if (len == 0) {
    // Stepping over just one byte lets decoding resume at the next valid lead: E2 82 41 gives two
    // replacements, then "A".
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(len);
  return cp;
}

std::size_t FindInvalid(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    const int len = Decode1(text, i, cp);
    // This is the offset of the lead byte, even when a later byte broke the sequence.
    if (len == 0) { return i; }
    i += static_cast<std::size_t>(len);
  }
  return std::string_view::npos;
}

std::u32string Decode(std::string_view text) {
  std::u32string out;
  // Every code point uses at least one byte, so this capacity is always enough.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) { out.push_back(Next(text, i)); }
  return out;
}

std::string Encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) {
    // Replaced before the length is chosen, so it is written as the three bytes EF BF BD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { cp = kReplacement; }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // U+00E9 becomes C3 A9: the top bits 3 go into the lead, the low six, 0x29, into the
      // continuation.
      out += static_cast<char>(0xC0U | (cp >> 6U));
      out += static_cast<char>(0x80U | (cp & 0x3FU));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0U | (cp >> 12U));
      out += static_cast<char>(0x80U | ((cp >> 6U) & 0x3FU));
      out += static_cast<char>(0x80U | (cp & 0x3FU));
    } else {
      out += static_cast<char>(0xF0U | (cp >> 18U));
      out += static_cast<char>(0x80U | ((cp >> 12U) & 0x3FU));
      out += static_cast<char>(0x80U | ((cp >> 6U) & 0x3FU));
      out += static_cast<char>(0x80U | (cp & 0x3FU));
    }
  }
  return out;
}

}  // namespace eng::utf8
