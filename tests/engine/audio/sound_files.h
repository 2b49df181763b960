// Sound files for the audio tests: a scratch folder per test, and sine tones written through
// libsndfile in any format it can encode (WAV, OGG, MP3).
#pragma once

#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace eng::test {

class SoundDir {
 public:
  SoundDir() = default;

  std::string Path(std::string_view name) const { return (root_ / name).string(); }

  std::string WriteBytes(std::string_view name, std::string_view bytes) const {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
    return Path(name);
  }

  // A 440 Hz sine of the given length; format is a libsndfile major|minor format.
  std::string WriteSine(std::string_view name, double seconds, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                        int rate = 44100, int channels = 1) const {
    const std::string path = Path(name);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) { throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr)); }
    const auto frames = static_cast<sf_count_t>(std::llround(seconds * rate));
    std::vector<short> samples(static_cast<size_t>(frames * channels));
    for (sf_count_t f = 0; f < frames; ++f) {
      const double v = 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(f) / rate);
      for (int c = 0; c < channels; ++c) {
        samples[static_cast<size_t>(f * channels + c)] = static_cast<short>(v * 32767);
      }
    }
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return path;
  }

 private:
  TempDir dir_{"parapet-audio"};
  std::filesystem::path root_ = dir_.root();
};

}  // namespace eng::test
