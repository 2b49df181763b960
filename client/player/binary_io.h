// The explicit binary writer and reader behind the save files and deep copies: little-endian
// fixed-size integers, IEEE-754 floats by their bits, length-prefixed UTF-8 strings. The reader
// checks every length against what is left and throws SaveFormatError naming the offset, so
// cut or damaged bytes never read past the buffer. CRC-32 guards whole files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

// A save or settings file whose bytes cannot be decoded; the text names what and where.
class SaveFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// CRC-32 (IEEE 802.3, reflected, polynomial 0xEDB88320; "123456789" -> 0xCBF43926).
// Pass the previous result as seed to continue over a second span.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t seed = 0);

// Appends to a byte vector it does not own.
class BinaryWriter {
 public:
  explicit BinaryWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void WriteU8(std::uint8_t v) { out_.push_back(v); }
  void WriteBool(bool v) { WriteU8(v ? 1 : 0); }
  void WriteU16(std::uint16_t v);
  void WriteU32(std::uint32_t v);
  void WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }
  void WriteF32(float v);
  // u32 byte length, then the bytes as they are.
  void WriteString(std::string_view s);
  void WriteBytes(std::span<const std::uint8_t> bytes);

  std::size_t Size() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};

// Reads from a span it does not own; the bytes must outlive the reader.
class BinaryReader {
 public:
  // what names the source in error texts ("LocalPlayerSave.bin").
  explicit BinaryReader(std::span<const std::uint8_t> bytes, std::string what = "data")
      : bytes_(bytes), what_(std::move(what)) {}

  std::uint8_t ReadU8(std::string_view field);
  // Only 0 and 1 are accepted.
  bool ReadBool(std::string_view field);
  std::uint16_t ReadU16(std::string_view field);
  std::uint32_t ReadU32(std::string_view field);
  std::int32_t ReadI32(std::string_view field) { return static_cast<std::int32_t>(ReadU32(field)); }
  float ReadF32(std::string_view field);
  std::string ReadString(std::string_view field);
  std::span<const std::uint8_t> ReadBytes(std::size_t count, std::string_view field);

  std::size_t Offset() const { return pos_; }
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  // Throws when bytes are left over: a record must use its whole payload.
  void ExpectEnd() const;
  [[noreturn]] void Fail(std::string_view field, std::string_view problem) const;

 private:
  void Need(std::size_t count, std::string_view field) const;

  std::span<const std::uint8_t> bytes_;
  std::string what_;
  std::size_t pos_ = 0;
};

}  // namespace game
