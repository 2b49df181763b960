// Clip decoding: lengths per format (length-only loads must agree with full decodes, MP3
// included), decoding from memory, and the errors for files that are missing or not sound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "tests/engine/audio/sound_files.h"

namespace eng {
namespace {

using test::SoundDir;

// Writes small sound files into a temporary folder, loads them through AudioClip and compares the
// results. A parameterised test runs once per format and holds a length-only load against a full
// decode of the same file. The remaining tests cover decoding from memory, the text of load
// errors, and clips built directly from samples or a length. Encoded formats get a wider length
// tolerance, while the two load modes must agree on the frame count exactly.
struct FormatCase {
  const char* file;
  int format;
  double tolerance;  // seconds an encoder may add or drop (MP3 frames pad the ends)
};

class ClipFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ClipFormatTest, LengthOnlyAgreesWithFullDecode) {
  const FormatCase c = GetParam();
  SoundDir dir;
  const std::string path = dir.WriteSine(c.file, 0.75, c.format, 44100, 2);

  const auto decoded = AudioClip::Load(path, ClipSamples::Decode);
  const auto measured = AudioClip::Load(path, ClipSamples::LengthOnly);

  // The clip takes its name from the file name up to the dot, so "tone.wav" becomes "tone".
  EXPECT_EQ(decoded->name(), std::string(c.file).substr(0, std::string(c.file).find('.')));
  EXPECT_EQ(decoded->channels(), 2);
  EXPECT_EQ(decoded->frequency(), 44100);
  EXPECT_NEAR(decoded->length(), 0.75, c.tolerance);
  ASSERT_TRUE(decoded->hasSamples());
  // Samples are counted per channel and frames are not: 0.75 s at 44100 Hz is 33075 frames, which
  // in stereo makes 66150 samples.
  EXPECT_EQ(static_cast<int64_t>(decoded->samples().size()), decoded->frames() * 2);

  EXPECT_FALSE(measured->hasSamples());
  // No tolerance here: whatever padding an encoder added, both modes must count it alike, or a
  // clip's playing time would depend on how it was loaded.
  EXPECT_EQ(measured->frames(), decoded->frames());
}

// The name generator drops the five characters of "tone.", leaving "wav", "ogg" or "mp3"; the dot
// has to go because GoogleTest parameter names allow no dots.
INSTANTIATE_TEST_SUITE_P(Formats, ClipFormatTest,
                         ::testing::Values(FormatCase{"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1e-9},
                                           FormatCase{"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.01},
                                           FormatCase{"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                                                      0.1}),
                         [](const auto& case_info) { return std::string(case_info.param.file).substr(5); });

TEST(AudioClipTest, DecodesFromMemoryLikeFromFile) {
  SoundDir dir;
  const std::string path = dir.WriteSine("beep.wav", 0.1);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};

  const auto from_file = AudioClip::Load(path);
  const auto from_memory = AudioClip::Decode("beep", bytes);
  EXPECT_EQ(from_memory->name(), "beep");
  EXPECT_EQ(from_memory->samples(), from_file->samples());
  // 0.1 s at 44100 Hz.
  EXPECT_EQ(from_memory->frames(), 4410);
}

TEST(AudioClipTest, BadSourcesNameTheFileAndTheReason) {
  SoundDir dir;
  const std::string noise = dir.WriteBytes("noise.ogg", "this is not a sound file at all, just text");
  const std::string missing = dir.Path("missing.mp3");
  const std::string six = dir.WriteSine("six.wav", 0.01, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 6);
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {missing, "file not found"},
      {noise, "not a readable sound file"},
      {dir.Path(""), "not a regular file"},
      {six, "6 channels"},
  };
  for (const auto& c : cases) {
    // Both modes must refuse a bad source with the same reason, so a length-only load cannot hide
    // a file that a full decode would reject.
    for (const ClipSamples mode : {ClipSamples::Decode, ClipSamples::LengthOnly}) {
      EXPECT_THAT([&] { AudioClip::Load(c.path, mode); },
                  ::testing::ThrowsMessage<AudioError>(::testing::AllOf(
                      ::testing::HasSubstr("'" + c.path + "'"), ::testing::HasSubstr(c.reason))));
    }
  }

  const std::vector<uint8_t> text{'a', 'b', 'c'};
  // The fourth argument is the source name for messages; the next check expects it in the error in
  // place of the clip name "x".
  EXPECT_THROW(AudioClip::Decode("x", text, ClipSamples::Decode, "Music/x.mp3"), AudioError);
  EXPECT_THAT([&] { AudioClip::Decode("x", {}, ClipSamples::Decode, "Music/x.mp3"); },
              ::testing::ThrowsMessage<AudioError>(::testing::HasSubstr("'Music/x.mp3': no data")));
}

TEST(AudioClipTest, RejectsInconsistentSamples) {
  // Three samples cannot fill whole stereo frames, which take two each.
  EXPECT_THROW(AudioClip("odd", 2, 44100, std::vector<int16_t>{1, 2, 3}), AudioError);
  EXPECT_THROW(AudioClip("rate", 1, 0, int64_t{10}), AudioError);
  EXPECT_THROW(AudioClip::OfLength("negative", -1.0), AudioError);
  // 0.5 s at 48000 Hz is exactly 24000 frames, so the length comes back without rounding.
  EXPECT_DOUBLE_EQ(AudioClip::OfLength("half", 0.5, 48000)->length(), 0.5);
}

}  // namespace
}  // namespace eng
