// Byte order, float bits and the CRC-32 table of the binary writer and reader.
#include "client/player/binary_io.h"

#include <array>
#include <bit>
#include <cstring>

#include <fmt/format.h>

namespace game {

namespace {
// Entry i is the remainder of byte i after eight reflected steps, lowest bit first, so Crc32 can
// take a whole byte per lookup. For i = 128, seven plain shifts bring the 1 down to bit 0, and the
// eighth step leaves exactly 0xEDB88320.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) { c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1; }
    table[i] = c;
  }
  return table;
}
constexpr auto kCrcTable = MakeCrcTable();
}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t seed) {
  // Inverting the seed undoes the inversion of the previous result, so a second span continues
  // where the first stopped. Seed 0 gives the usual all-ones start, and an empty span returns the
  // seed unchanged.
  std::uint32_t c = ~seed;
  for (std::uint8_t b : bytes) { c = kCrcTable[(c ^ b) & 0xFFU] ^ (c >> 8); }
  return ~c;
}

// [SECTION] Writer

void BinaryWriter::WriteU16(std::uint16_t v) {
  // Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
  out_.push_back(static_cast<std::uint8_t>(v & 0xFFU));
  out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void BinaryWriter::WriteU32(std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) {
    out_.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFFU));
  }
}

// Writing the bits rather than a rounded value lets -0.0 and every fraction come back exactly.
void BinaryWriter::WriteF32(float v) { WriteU32(std::bit_cast<std::uint32_t>(v)); }

void BinaryWriter::WriteString(std::string_view s) {
  // The prefix counts bytes, not characters: "ab" becomes 02 00 00 00 61 62, and an empty string
  // is four zero bytes.
  WriteU32(static_cast<std::uint32_t>(s.size()));
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  out_.insert(out_.end(), p, p + s.size());
}

void BinaryWriter::WriteBytes(std::span<const std::uint8_t> bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

// [SECTION] Reader

void BinaryReader::Fail(std::string_view field, std::string_view problem) const {
  throw SaveFormatError(fmt::format("{}: {} at byte {}: {}", what_, field, pos_, problem));
}

void BinaryReader::Need(std::size_t count, std::string_view field) const {
  // Comparing with what is left, instead of adding count to pos_, cannot overflow however large
  // count is.
  if (count > Remaining()) {
    Fail(field, fmt::format("needs {} bytes, {} left (file cut short?)", count, Remaining()));
  }
}

std::uint8_t BinaryReader::ReadU8(std::string_view field) {
  Need(1, field);
  return bytes_[pos_++];
}

bool BinaryReader::ReadBool(std::string_view field) {
  const std::uint8_t v = ReadU8(field);
  if (v > 1) {
    // Steps back so that the offset in the error is that of the flag byte itself.
    --pos_;
    Fail(field, fmt::format("flag byte {} is neither 0 nor 1", v));
  }
  return v == 1;
}

std::uint16_t BinaryReader::ReadU16(std::string_view field) {
  Need(2, field);
  const auto v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

std::uint32_t BinaryReader::ReadU32(std::string_view field) {
  Need(4, field);
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    // The cast comes before the shift because a byte promoted to int would overflow into the sign
    // bit when shifted by 24.
    v |= static_cast<std::uint32_t>(bytes_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
  }
  pos_ += 4;
  return v;
}

float BinaryReader::ReadF32(std::string_view field) { return std::bit_cast<float>(ReadU32(field)); }

std::string BinaryReader::ReadString(std::string_view field) {
  const std::size_t at = pos_;
  const std::uint32_t length = ReadU32(field);
  // Checked before the string is built, so a damaged length cannot cause a huge allocation.
  if (length > Remaining()) {
    // Taken before pos_ is moved back to the length prefix, which would make the count four bytes
    // too high.
    const std::size_t left = Remaining();
    pos_ = at;
    Fail(field, fmt::format("text length {} exceeds the {} bytes left", length, left));
  }
  std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
  pos_ += length;
  return s;
}

std::span<const std::uint8_t> BinaryReader::ReadBytes(std::size_t count, std::string_view field) {
  Need(count, field);
  // A view into the source bytes, not a copy: it is valid only as long as they are.
  auto s = bytes_.subspan(pos_, count);
  pos_ += count;
  return s;
}

void BinaryReader::ExpectEnd() const {
  if (Remaining() != 0) { Fail("end of record", fmt::format("{} unexpected bytes left over", Remaining())); }
}

}  // namespace game
