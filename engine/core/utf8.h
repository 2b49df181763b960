// The one UTF-8 decoder: text measuring, glyph drawing, the table reader and the client's string
// helpers all read text through it, so a measured width and the drawn glyphs always agree.
// Well-formed means the shortest form of a code point up to U+10FFFF that is not a surrogate;
// anything else (a stray continuation byte, a lead byte without its continuations or cut off by
// the end, an overlong form, a surrogate, a value above U+10FFFF, 0xF8..0xFF) is one bad byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eng::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[i], moving i past it; a bad byte gives kReplacement and moves i by one.
// i must be below text.size().
char32_t Next(std::string_view text, std::size_t& i);
// Byte offset of the first bad byte, npos when the whole text is well-formed.
std::size_t FindInvalid(std::string_view text);
// Every code point, a bad byte as kReplacement.
std::u32string Decode(std::string_view text);
// The UTF-8 form; a surrogate or a value above U+10FFFF is written as kReplacement.
std::string Encode(std::u32string_view text);

}  // namespace eng::utf8
