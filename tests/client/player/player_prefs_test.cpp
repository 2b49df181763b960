// The small key-value settings file: values of three kinds with defaults, a round trip through
// the file, unsaved changes, and a damaged file that gives empty settings and is kept aside.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "client/player/player_prefs_utils.h"
#include "client/player/save_file.h"
#include "player_test_support.h"

namespace {

using game::PlayerPrefsUtils;
using player_test::Bytes;
using player_test::ReadBytes;
using player_test::WriteBytes;

// The settings are reached through static calls, so values left in memory by one test could show
// up in the next. Reloading in the fixture drops them.
class PlayerPrefsTest : public player_test::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // Must follow the base SetUp, which points the persistent path at this test's own folder;
    // reloading earlier would use the previous path.
    PlayerPrefsUtils::Reload();
  }
};

TEST_F(PlayerPrefsTest, ValuesRoundTripThroughTheFileWithDefaultsForMissingOrOtherKinds) {
  EXPECT_EQ(PlayerPrefsUtils::GetInt("volume"), 0);
  EXPECT_EQ(PlayerPrefsUtils::GetInt("volume", 8), 8);
  PlayerPrefsUtils::SetInt("volume", -3);
  PlayerPrefsUtils::SetFloat("sensitivity", 0.75F);
  PlayerPrefsUtils::SetString("name", "\xE5\x8B\x87 hero");
  PlayerPrefsUtils::SetString("", "empty key");
  // Set and deleted before the save, so the key must be missing after the reload as well.
  PlayerPrefsUtils::SetInt("gone", 1);
  PlayerPrefsUtils::DeleteKey("gone");
  ASSERT_TRUE(PlayerPrefsUtils::Save());

  PlayerPrefsUtils::SetInt("unsaved", 5);
  PlayerPrefsUtils::Reload();  // unsaved changes are dropped; saved ones come from the file
  EXPECT_FALSE(PlayerPrefsUtils::HasKey("unsaved"));
  EXPECT_FALSE(PlayerPrefsUtils::HasKey("gone"));
  EXPECT_EQ(PlayerPrefsUtils::GetInt("volume"), -3);
  EXPECT_FLOAT_EQ(PlayerPrefsUtils::GetFloat("sensitivity"), 0.75F);
  EXPECT_EQ(PlayerPrefsUtils::GetString("name"), "\xE5\x8B\x87 hero");
  EXPECT_EQ(PlayerPrefsUtils::GetString(""), "empty key");
  // Another kind than stored gives the default; setting another kind replaces the value.
  EXPECT_EQ(PlayerPrefsUtils::GetString("volume", "d"), "d");
  EXPECT_FLOAT_EQ(PlayerPrefsUtils::GetFloat("name", 2.5F), 2.5F);
  PlayerPrefsUtils::SetString("volume", "loud");
  // The string has replaced the stored -3, so the integer read falls back to 8.
  EXPECT_EQ(PlayerPrefsUtils::GetInt("volume", 8), 8);
  // Neither the absent file at the start nor the reads of a missing key or another kind may log an
  // error.
  EXPECT_EQ(log_.Errors(), 0);
}

TEST_F(PlayerPrefsTest, ADamagedFileGivesEmptySettingsAnErrorAndIsKeptAsideOnSave) {
  PlayerPrefsUtils::SetInt("volume", 4);
  ASSERT_TRUE(PlayerPrefsUtils::Save());
  Bytes bytes = ReadBytes(PlayerPrefsUtils::FilePath());
  // Three kinds of damage: the last byte cut off, a bare four-byte tag with nothing behind it, and
  // one inverted byte. The lambda changes a copy, so `bytes` stays good.
  const std::vector<Bytes> damaged = {Bytes(bytes.begin(), bytes.end() - 1), {'P', 'P', 'K', 'V'}, [&] {
                                        Bytes b = bytes;
                                        b[14] ^= 0xFF;
                                        return b;
                                      }()};
  for (const Bytes& bad : damaged) {
    WriteBytes(PlayerPrefsUtils::FilePath(), bad);
    // Cleared on each pass, so the count of 1 below belongs to this damaged file alone, however
    // many reads follow the reload.
    log_.Clear();
    PlayerPrefsUtils::Reload();
    EXPECT_FALSE(PlayerPrefsUtils::HasKey("volume"));
    EXPECT_EQ(PlayerPrefsUtils::GetInt("volume", 9), 9);
    EXPECT_EQ(log_.Errors("PlayerPrefs.bin"), 1);

    PlayerPrefsUtils::SetInt("volume", 2);
    ASSERT_TRUE(PlayerPrefsUtils::Save());
    // From the second pass on, a kept file from the pass before already exists, so this matches
    // only if the newer damaged bytes have replaced it.
    EXPECT_EQ(
        ReadBytes(game::SaveFile::WithSuffix(PlayerPrefsUtils::FilePath(), game::SaveFile::kDamagedSuffix)),
        bad);
    PlayerPrefsUtils::Reload();
    EXPECT_EQ(PlayerPrefsUtils::GetInt("volume"), 2);
  }
}

TEST_F(PlayerPrefsTest, AKeyStoredTwiceOrAnUnknownKindIsRefused) {
  // Wraps the entries in a proper envelope, so that the refusal comes from the entries themselves.
  // `fill` must run before `Wrap`, since the writer appends to `p`.
  auto file = [](auto&& fill) {
    Bytes p;
    game::BinaryWriter w(p);
    fill(w);
    return game::SaveFile::Wrap("PPKV", 1, p);
  };
  const Bytes twice = file([](game::BinaryWriter& w) {
    // The count of 2 agrees with the entries written, k = 0 and k = 1, leaving the repeated key as
    // the only fault.
    w.WriteU32(2);
    for (int i = 0; i < 2; ++i) {
      w.WriteString("k");
      w.WriteU8(1);
      w.WriteI32(i);
    }
  });
  const Bytes unknown = file([](game::BinaryWriter& w) {
    w.WriteU32(1);
    w.WriteString("k");
    // No value follows the kind byte, so decoding has to stop at the 9 itself.
    w.WriteU8(9);
  });
  // Decodes directly because `Reload` turns a bad file into a log line and empty settings, where
  // the exception could not be checked.
  EXPECT_THAT([&] { PlayerPrefsUtils::DecodeInto(twice, "p.bin"); },
              ::testing::ThrowsMessage<game::SaveFormatError>(::testing::HasSubstr("appears twice")));
  EXPECT_THAT([&] { PlayerPrefsUtils::DecodeInto(unknown, "p.bin"); },
              ::testing::ThrowsMessage<game::SaveFormatError>(::testing::HasSubstr("unknown kind byte 9")));
}

}  // namespace
