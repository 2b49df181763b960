// Sound clips and their decoding through libsndfile, from a file or from memory. MP3 headers
// only estimate the frame count, so lengths come from reading every frame once; the other
// formats give an exact count, which length-only loads take without decoding.
#include "engine/audio/audio_clip.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace eng {

namespace {

// Frames asked for per read; ReadClip sizes its buffer as this times the channel count, so 8192
// samples for stereo.
constexpr sf_count_t kChunkFrames = 4096;
// A header may claim any length; memory is reserved for at most this many samples up front.
constexpr sf_count_t kMaxReserveSamples = sf_count_t{1} << 24;

// ReadClip calls this before sizing its buffer by channels, and both AudioClip constructors call
// it before they use the values. It must come first: the sample constructor takes a remainder by
// channels, and length() divides by frequency, so a zero in either would break them.
void CheckFormat(const std::string& where, int channels, int frequency) {
  if (channels < 1 || channels > 2) {
    throw AudioError("audio clip '" + where + "': " + std::to_string(channels) +
                     " channels; only mono and stereo are supported");
  }
  if (frequency <= 0) {
    throw AudioError("audio clip '" + where + "': sample rate " + std::to_string(frequency) +
                     " is not positive");
  }
}

// [SECTION] reading from memory

struct MemoryReader {
  // A view, not a copy: the caller's bytes must stay alive until the sound file reading them is
  // closed.
  std::span<const uint8_t> bytes;
  // Byte offset of the next read; MemSeek and MemRead keep it within 0..size.
  sf_count_t pos = 0;
};

sf_count_t MemLength(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->bytes.size());
}

// SEEK_SET leaves base at 0. A target outside 0..size returns -1 and leaves the position alone;
// the size itself is allowed and means end of data. With 100 bytes, SEEK_END and -10 give 90,
// while SEEK_END and 1 give 101 and are refused.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<MemoryReader*>(user);
  const auto size = static_cast<sf_count_t>(m->bytes.size());
  sf_count_t base = 0;
  if (whence == SEEK_CUR) { base = m->pos; }
  if (whence == SEEK_END) { base = size; }
  const sf_count_t target = base + offset;
  if (target < 0 || target > size) { return -1; }
  m->pos = target;
  return m->pos;
}

// Hands over what is left, at most count: with 100 bytes, position 90 and count 16 it copies 10,
// and the next call returns 0, which means end of data.
sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
  auto* m = static_cast<MemoryReader*>(user);
  const sf_count_t n = std::clamp<sf_count_t>(static_cast<sf_count_t>(m->bytes.size()) - m->pos, 0, count);
  if (n > 0) { std::memcpy(ptr, m->bytes.data() + m->pos, static_cast<size_t>(n)); }
  m->pos += n;
  return n;
}

// Fills the write slot of the callback table; Decode opens its handle with SFM_READ only.
sf_count_t MemWrite(const void* /*ptr*/, sf_count_t /*count*/, void* /*user*/) { return 0; }

sf_count_t MemTell(void* user) { return static_cast<MemoryReader*>(user)->pos; }

// [SECTION] decoding

struct SndFile {
  SNDFILE* file = nullptr;
  SndFile() = default;
  SndFile(const SndFile&) = delete;
  SndFile& operator=(const SndFile&) = delete;
  // Closes the handle on each way out, including a throw from ReadClip. It is null when opening
  // failed. Copying is deleted because two owners would close the same handle twice.
  ~SndFile() {
    if (file != nullptr) { sf_close(file); }
  }
};

std::shared_ptr<AudioClip> ReadClip(SNDFILE* file, const SF_INFO& info, std::string name, ClipSamples mode,
                                    const std::string& where) {
  CheckFormat(where, info.channels, info.samplerate);
  // For these files info.frames is no measured length, so even a length-only load has to take the
  // reading loop below.
  const bool estimated =
      (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG || info.frames < 0 || info.frames == SF_COUNT_MAX;
  if (mode == ClipSamples::LengthOnly && !estimated) {
    return std::make_shared<AudioClip>(std::move(name), info.channels, info.samplerate, int64_t{info.frames});
  }

  std::vector<int16_t> samples;
  // The reservation only saves regrowth. The clip's length comes from the samples appended below,
  // not from this header count.
  if (mode == ClipSamples::Decode && info.frames > 0) {
    samples.reserve(static_cast<size_t>(std::min(info.frames * info.channels, kMaxReserveSamples)));
  }
  std::vector<int16_t> chunk(static_cast<size_t>(kChunkFrames * info.channels));
  int64_t frames = 0;
  for (;;) {
    // Counts in frames, not samples. A 10000-frame file arrives as 4096, 4096 and 1808 frames,
    // then 0 ends the loop.
    const sf_count_t got = sf_readf_short(file, chunk.data(), kChunkFrames);
    if (got <= 0) { break; }
    frames += got;
    if (mode == ClipSamples::Decode) {
      // Only the part just filled is appended, since the rest of chunk still holds the previous
      // read. The last 1808 stereo frames add 3616 samples.
      samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
    }
  }
  // The loop ends the same way at the end of the data and on a decoding error, so the error is
  // checked here. A damaged file then throws instead of becoming a shorter clip.
  if (sf_error(file) != SF_ERR_NO_ERROR) {
    throw AudioError("audio clip '" + where + "': decoding failed after " + std::to_string(frames) +
                     " frames: " + sf_strerror(file));
  }
  if (mode == ClipSamples::LengthOnly) {
    return std::make_shared<AudioClip>(std::move(name), info.channels, info.samplerate, frames);
  }
  return std::make_shared<AudioClip>(std::move(name), info.channels, info.samplerate, std::move(samples));
}

}  // namespace

// [SECTION] clip

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<int16_t> samples)
    : name_(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      frames_(0),
      samples_(std::move(samples)) {
  CheckFormat(name_, channels_, frequency_);
  // Six stereo samples make 3 frames; five would leave half a frame and are refused.
  if (samples_.size() % static_cast<size_t>(channels_) != 0) {
    throw AudioError("audio clip '" + name_ + "': " + std::to_string(samples_.size()) +
                     " samples are not a whole number of " + std::to_string(channels_) + "-channel frames");
  }
  frames_ = static_cast<int64_t>(samples_.size()) / channels_;
}

AudioClip::AudioClip(std::string name, int channels, int frequency, int64_t frames)
    : name_(std::move(name)), channels_(channels), frequency_(frequency), frames_(frames) {
  CheckFormat(name_, channels_, frequency_);
  if (frames_ < 0) {
    throw AudioError("audio clip '" + name_ + "': negative length of " + std::to_string(frames_) + " frames");
  }
}

std::shared_ptr<AudioClip> AudioClip::OfLength(std::string name, double seconds, int frequency) {
  // Written as a negated comparison so that NaN fails too; isfinite then rejects infinity.
  if (!(seconds >= 0.0) || !std::isfinite(seconds)) {
    throw AudioError("audio clip '" + name + "': length " + std::to_string(seconds) + " s is not a length");
  }
  // Rounds to the nearest frame: 0.5 s at 44100 is 22050 frames. The constructor checks the
  // frequency.
  const auto frames = static_cast<int64_t>(std::llround(seconds * frequency));
  return std::make_shared<AudioClip>(std::move(name), 1, frequency, frames);
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path, ClipSamples mode) {
  std::error_code ec;
  // The error_code overload does not throw, so a failed file query also ends in the AudioError
  // below.
  if (!std::filesystem::is_regular_file(path, ec)) {
    throw AudioError("audio clip '" + path +
                     "': " + (std::filesystem::exists(path, ec) ? "not a regular file" : "file not found"));
  }
  SF_INFO info{};
  SndFile sf;
  sf.file = sf_open(path.c_str(), SFM_READ, &info);
  if (sf.file == nullptr) {
    // With no handle to ask, sf_strerror(nullptr) gives the reason the last open failed.
    throw AudioError("audio clip '" + path + "': not a readable sound file (" + sf_strerror(nullptr) + ")");
  }
  return ReadClip(sf.file, info, std::filesystem::path(path).stem().string(), mode, path);
}

std::shared_ptr<AudioClip> AudioClip::Decode(std::string name, std::span<const uint8_t> bytes,
                                             ClipSamples mode, const std::string& where) {
  // A copy, because name is moved into ReadClip while label is still needed there for messages.
  const std::string label = where.empty() ? name : where;
  if (bytes.empty()) { throw AudioError("audio clip '" + label + "': no data"); }
  // Declared before sf, as io is, so that sf is destroyed first and the handle never outlives the
  // reader its callbacks use.
  MemoryReader reader{bytes};
  SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
  SF_INFO info{};
  SndFile sf;
  sf.file = sf_open_virtual(&io, SFM_READ, &info, &reader);
  if (sf.file == nullptr) {
    throw AudioError("audio clip '" + label + "': not a readable sound file (" + sf_strerror(nullptr) + ")");
  }
  return ReadClip(sf.file, info, std::move(name), mode, label);
}

}  // namespace eng
