// A sound asset: name, channel count, sample rate, length, and (when a device needs them)
// the decoded samples, interleaved signed 16-bit. Clips are immutable and shared between
// sources; files (WAV, OGG, MP3, ...) are decoded here, so every device sees the same lengths.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace eng {

// A clip that could not be made; the message names the file (or clip) and the reason.
class AudioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ClipSamples {
  Decode,      // keep the samples (real output)
  LengthOnly,  // measure the length and drop the samples (virtual-time output)
};

class AudioClip {
 public:
  // From interleaved samples; channels 1 or 2, frequency > 0, a whole number of frames.
  AudioClip(std::string name, int channels, int frequency, std::vector<int16_t> samples);
  // A clip known by its length only (tests, virtual-time runs).
  AudioClip(std::string name, int channels, int frequency, int64_t frames);

  // Loads a sound file; the clip is named after the file without its extension.
  static std::shared_ptr<AudioClip> Load(const std::string& path, ClipSamples mode = ClipSamples::Decode);
  // Decodes a sound file held in memory; where names the bytes in error messages.
  static std::shared_ptr<AudioClip> Decode(std::string name, std::span<const uint8_t> bytes,
                                           ClipSamples mode = ClipSamples::Decode,
                                           const std::string& where = {});
  // A clip of length seconds with no samples.
  static std::shared_ptr<AudioClip> OfLength(std::string name, double seconds, int frequency = 44100);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  int64_t frames() const { return frames_; }                                   // samples per channel
  double length() const { return static_cast<double>(frames_) / frequency_; }  // seconds
  bool hasSamples() const { return !samples_.empty(); }
  const std::vector<int16_t>& samples() const { return samples_; }

 private:
  std::string name_;
  int channels_;
  int frequency_;
  int64_t frames_;
  std::vector<int16_t> samples_;
};

}  // namespace eng
