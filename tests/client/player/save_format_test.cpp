// The byte format of the player save and the serialiser under it: CRC-32, the frame's checks
// against cut, damaged, foreign and newer files, payload checks that a valid checksum cannot
// hide, and deep copies that share nothing with the original.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/player/binary_io.h"
#include "client/player/object_tool.h"
#include "client/player/proxy_player.h"
#include "client/player/save_file.h"
#include "client/player/vo_player.h"
#include "player_test_support.h"

namespace {

using game::BinaryReader;
using game::BinaryWriter;
using game::ProxyPlayer;
using game::SaveFile;
using game::SaveFormatError;
using game::VOPlayer;
using player_test::Bytes;

// The byte offsets checked in the tests below rest on this name: "Ada " takes 4 bytes and the last
// character 3 in UTF-8, so playerID starts at 12 + 4 + 7 = 23. A name of another length moves the
// fields after it and changes the payload length.
std::unique_ptr<VOPlayer> SampleRecord() {
  auto p = std::make_unique<VOPlayer>();
  p->name = "Ada \xE5\x8B\x87";  // UTF-8 as it is
  p->playerID = -42;
  p->isMute.SetValue(true);
  p->levelInfo.SetValue(std::make_shared<game::VOLevel>(7));
  p->gold.SetValue(123456);
  return p;
}

// Decoding bytes throws SaveFormatError whose text matches.
void ExpectRefused(const Bytes& bytes, const ::testing::Matcher<std::string>& text,
                   const std::string& label) {
  // The decoded record is dropped, since only the throw counts. EXPECT rather than ASSERT lets the
  // calling loops go on after a miss, and the label tells which input it was.
  EXPECT_THAT([&] { ProxyPlayer::DecodeSave(bytes, "save.bin"); },
              ::testing::ThrowsMessage<SaveFormatError>(text))
      << label;
}

TEST(SaveFormatTest, Crc32MatchesTheStandardCheckValue) {
  const std::string text = "123456789";
  EXPECT_EQ(game::Crc32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), 0xCBF43926U);
  // With no bytes to process, the CRC's starting value and its final inversion cancel out, which
  // leaves 0.
  EXPECT_EQ(game::Crc32({}), 0U);
}

TEST(SaveFormatTest, RecordRoundTripsAndTheLayoutIsLittleEndian) {
  const auto original = SampleRecord();
  const Bytes bytes = ProxyPlayer::EncodeSave(*original);
  // Header: magic, version 2, payload length (4+7 name, 4 id, 1 flag, 4 stage, 4 gold, 4 highest
  // stage = 28).
  ASSERT_GE(bytes.size(), 12U);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PPSV");
  EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 12), (Bytes{2, 0, 0, 0, 28, 0, 0, 0}));
  EXPECT_EQ(bytes.size(), 12U + 28U + 4U);
  // playerID -42 right after the name.
  EXPECT_EQ(Bytes(bytes.begin() + 23, bytes.begin() + 27), (Bytes{0xD6, 0xFF, 0xFF, 0xFF}));

  const auto back = ProxyPlayer::DecodeSave(bytes, "save.bin");
  EXPECT_TRUE(back->Equals(*original));
  EXPECT_EQ(back->name, original->name);
}

TEST(SaveFormatTest, EveryCutAndEverySingleByteChangeIsRefused) {
  const Bytes good = ProxyPlayer::EncodeSave(*SampleRecord());
  // Starts at 0, the empty file, and stops one byte short of the full 44, which would decode.
  for (std::size_t n = 0; n < good.size(); ++n) {
    ExpectRefused(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)), ::testing::_,
                  "cut at " + std::to_string(n));
  }
  for (std::size_t i = 0; i < good.size(); ++i) {
    Bytes bad = good;
    // XOR with a non-zero value changes the byte whatever it held, so each round damages exactly
    // one position, be it in the magic, version, length, payload or checksum.
    bad[i] ^= 0x5A;
    ExpectRefused(bad, ::testing::_, "byte " + std::to_string(i) + " changed");
  }
  Bytes longer = good;
  // The file size has to match the frame exactly: even a zero after the checksum is refused, not
  // ignored.
  longer.push_back(0);
  ExpectRefused(longer, ::testing::_, "one byte more");
}

TEST(SaveFormatTest, FrameErrorsNameTheFileAndTheProblem) {
  const Bytes good = ProxyPlayer::EncodeSave(*SampleRecord());
  // The bare payload, without the 12 header bytes and the 4 checksum bytes. Wrapping it again
  // gives the foreign and version cases a matching checksum, so the magic or version alone is
  // wrong.
  const std::vector<std::uint8_t> payload(good.begin() + 12, good.end() - 4);
  struct Case {
    const char* label;
    Bytes bytes;
    const char* expected;
  };
  Bytes cut = good;
  // 44 - 3 leaves 41 bytes, still more than the smallest frame of 16, so this case gets past the
  // check that refuses the tiny one.
  cut.resize(good.size() - 3);
  Bytes flipped = good;
  // Byte 20 is the fifth byte of the name, 0xE5, which becomes 0xE4. The header stays right, so
  // the checksum has to notice.
  flipped[20] ^= 1;
  const std::vector<Case> cases = {
      {"tiny", {1, 2, 3}, "shorter than the 16-byte frame"},
      {"cut", cut, "file cut short"},
      {"damaged", flipped, "the file is damaged"},
      {"foreign", SaveFile::Wrap("PPKV", 1, payload), "not a PPSV file"},
      {"newer", SaveFile::Wrap("PPSV", 3, payload), "format version 3 is not one this client reads (1 to 2)"},
      {"version 0", SaveFile::Wrap("PPSV", 0, payload), "format version 0"},
  };
  for (const auto& c : cases) {
    ExpectRefused(c.bytes,
                  ::testing::AllOf(::testing::HasSubstr("save.bin"), ::testing::HasSubstr(c.expected)),
                  c.label);
  }
}

// Payloads with a correct checksum but contents that are not a record of this version.
TEST(SaveFormatTest, PayloadErrorsBehindAValidChecksumAreRefused) {
  // Wrap computes the checksum over whatever fill wrote, so these cases get past the frame checks
  // and fail on the fields. Version 1 is the default because its record ends with gold.
  auto payload = [](auto&& fill, std::uint32_t version = 1) {
    Bytes p;
    BinaryWriter w(p);
    fill(w);
    return SaveFile::Wrap("PPSV", version, p);
  };
  struct Case {
    const char* label;
    Bytes bytes;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"flag 2", payload([](BinaryWriter& w) {
         w.WriteString("a");
         w.WriteI32(1);
         // A flag byte has to be 0 or 1. The other fields are complete, so only the 2 can cause
         // the refusal.
         w.WriteU8(2);
         w.WriteI32(1);
         w.WriteI32(5);
       }),
       "isMute"},
      {"name too long", payload([](BinaryWriter& w) {
         // Claims 1000 bytes of text where only 4 follow, so the length must be checked before the
         // text is read.
         w.WriteU32(1000);
         w.WriteI32(1);
       }),
       "text length 1000"},
      {"gold missing", payload([](BinaryWriter& w) {
         w.WriteString("");
         w.WriteI32(1);
         w.WriteBool(false);
         w.WriteI32(1);
       }),
       "gold"},
      {"extra bytes", payload([](BinaryWriter& w) {
         w.WriteString("");
         w.WriteI32(1);
         w.WriteBool(false);
         w.WriteI32(1);
         w.WriteI32(5);
         w.WriteU8(9);
       }),
       "1 unexpected bytes left over"},
      {"version 2 without the highest stage",
       payload(
           [](BinaryWriter& w) {
             // This would be a whole version 1 record; declared as version 2 it lacks the last
             // field.
             w.WriteString("");
             w.WriteI32(1);
             w.WriteBool(false);
             w.WriteI32(1);
             w.WriteI32(5);
           },
           2),
       "maxLevelId"},
  };
  for (const auto& c : cases) { ExpectRefused(c.bytes, ::testing::HasSubstr(c.expected), c.label); }
}

TEST(SaveFormatTest, DeepCopyIsEqualAndIndependent) {
  const auto original = SampleRecord();
  original->BindOnce();  // no proxy: the bindings find none and do nothing
  const auto copy = game::ObjectTool::DeepCopyByBin(*original);
  EXPECT_TRUE(copy->Equals(*original));
  EXPECT_FALSE(copy->IsBound());
  EXPECT_NE(copy->levelInfo.Value(), original->levelInfo.Value());

  copy->levelInfo.Value()->settingId = 3;
  copy->gold.SetValue(1);
  copy->name = "other";
  EXPECT_EQ(original->levelInfo.Value()->settingId, 7);
  EXPECT_EQ(original->gold.Value(), 123456);
  // Compared with a newly made sample, because the original itself is what might have changed.
  EXPECT_EQ(original->name, SampleRecord()->name);
  // Neither binding nor copying may create the proxy as a side effect.
  EXPECT_FALSE(ProxyPlayer::HasInstance());

  const auto level = game::ObjectTool::DeepCopyByBin(game::VOLevel(4));
  EXPECT_EQ(*level, game::VOLevel(4));
}

}  // namespace
