// The shipped sounds: every file under content/Music decodes, is mono, lower-case named and of
// a plausible length (tunes a few bars, effects short), and every music table row names one.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "app_settings/music_settings.h"
#include "client/settings/settings_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/platform/paths.h"

namespace game::test {
namespace {

std::filesystem::path MusicDir() { return eng::Paths::ContentPath() / "Music"; }

// The suffix is six characters long and the name must be longer, so "lobby_theme" is a tune while
// a bare "_theme" is not.
bool IsTune(const std::string& name) { return name.size() > 6 && name.substr(name.size() - 6) == "_theme"; }

TEST(AudioContent, EveryShippedSoundDecodesWithAPlausibleLength) {
  ASSERT_TRUE(std::filesystem::is_directory(MusicDir())) << MusicDir();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MusicDir())) {
    const std::string file = entry.path().filename().string();
    SCOPED_TRACE(file);
    ++files;
    EXPECT_EQ(entry.path().extension(), ".mp3");
    // The cast matters: isupper has undefined behaviour for negative values, which a plain char
    // can hold for non-ASCII bytes.
    for (char c : file) { EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))); }
    const auto clip = eng::AudioClip::Load(entry.path().string(), eng::ClipSamples::LengthOnly);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 22050);
    const std::string name = clip->name();
    if (IsTune(name)) {
      EXPECT_GE(clip->length(), 4.0);
      EXPECT_LE(clip->length(), 20.0);
    } else {
      EXPECT_GE(clip->length(), 0.03);
      EXPECT_LE(clip->length(), 3.0);
    }
  }
  // An empty folder would skip the loop and pass every check in it, so at least one file is
  // required.
  EXPECT_GT(files, 0);
}

TEST(AudioContent, EveryMusicTableRowNamesAShippedFile) {
  // Starts from cleared tables, so the rows come from a fresh load and not from what an earlier
  // test left behind. The clear at the end does the same for later tests, after the row pointers
  // are last used.
  SettingsManager::ClearAll();
  const auto rows = AppSettings::MusicSettings::GetAll();
  ASSERT_FALSE(rows.empty());
  for (const AppSettings::MusicSetting* row : rows) {
    SCOPED_TRACE(row->id);
    // Table rows hold the bare clip name. The inner parentheses are needed because / binds tighter
    // than +.
    EXPECT_TRUE(std::filesystem::is_regular_file(MusicDir() / (row->music + ".mp3"))) << row->music;
  }
  SettingsManager::ClearAll();
}

}  // namespace
}  // namespace game::test
