// The file frame shared by the player save and the key-value settings file, and the file
// operations that keep a good copy on disk whatever happens: a new file is written beside the
// old one, flushed to the disk, then renamed over it, so a crash leaves either the old or the
// new bytes. SaveWriter does those writes on a thread of its own. Layout and rules:
// docs/save-format.md.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/player/binary_io.h"

namespace game {

// A file operation that failed; the text names the file and the system's reason.
class SaveIoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SaveFrame {
  static constexpr std::size_t kHeaderSize = 12;  // magic, version, payload length
  static constexpr std::size_t kTrailerSize = 4;  // CRC-32

  std::uint32_t version = 0;
  std::vector<std::uint8_t> payload;
};

class SaveFile {
 public:
  // Suffixes of the files kept beside a save: the one being written, and a damaged save kept
  // for inspection instead of being overwritten.
  static constexpr std::string_view kTempSuffix = ".tmp";
  static constexpr std::string_view kDamagedSuffix = ".damaged";

  // magic (4 ASCII bytes) + u32 version + u32 payload length + payload + u32 CRC-32 of all before.
  static std::vector<std::uint8_t> Wrap(std::string_view magic, std::uint32_t version,
                                        std::span<const std::uint8_t> payload);
  // Checks size, magic, length, checksum and version (1..max_version) and returns the payload.
  // Throws SaveFormatError naming what (the file) and the problem.
  static SaveFrame Unwrap(std::span<const std::uint8_t> bytes, std::string_view magic,
                          std::uint32_t max_version, const std::string& what);

  // The whole file. Throws SaveIoError when it cannot be read and SaveFormatError when it is
  // larger than max_bytes (a save never is; this keeps a stray huge file from being loaded).
  static std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path, std::size_t max_bytes);
  // Writes <path>.tmp, flushes it to the disk, renames it over path and flushes the folder.
  // Throws SaveIoError; path is untouched unless the rename happened.
  static void WriteAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
  // Renames path to <path>.damaged (replacing an older one). Throws SaveIoError.
  static std::filesystem::path MoveAside(const std::filesystem::path& path);

  static std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix);
};

// Writes whole files with SaveFile::WriteAtomic on a thread of its own, so the caller's thread
// never waits on the disk. Bytes handed over replace bytes still queued (the newest record is
// the only one worth writing), and a write starts `delay` after the first queued bytes came,
// so a burst of changes is written once. Every write that was tried reports back through
// TakeResults, on the caller's side; this class logs nothing. Wait() writes what is queued at
// once and returns when the thread is idle; the destructor does the same, then stops it.
class SaveWriter {
 public:
  struct Result {
    std::uint64_t ticket = 0;  // the Post() whose bytes were written (or not)
    bool ok = false;
    std::string error;  // SaveIoError text when !ok
  };

  explicit SaveWriter(std::chrono::steady_clock::duration delay);
  ~SaveWriter();
  SaveWriter(const SaveWriter&) = delete;
  SaveWriter& operator=(const SaveWriter&) = delete;

  // Queues bytes for path (its folder is made when missing); returns the write's ticket, one
  // more than the last. Bytes queued earlier and not begun are dropped unwritten.
  std::uint64_t Post(std::filesystem::path path, std::vector<std::uint8_t> bytes);
  // Appends the results that came in since the last call to out (oldest first); never waits.
  void TakeResults(std::vector<Result>& out);
  // Writes queued bytes now (no delay) and returns once nothing is queued or being written.
  void Wait();
  // Drops queued bytes, then waits for a write already begun.
  void DropQueued();

 private:
  void Run();

  const std::chrono::steady_clock::duration delay_;
  std::mutex mutex_;
  std::condition_variable wake_;  // to the thread: bytes queued, hurry or stop
  std::condition_variable idle_;  // to waiters: a write ended
  // [SECTION] guarded by mutex_
  std::filesystem::path path_;
  std::vector<std::uint8_t> queued_;
  bool has_queued_ = false;
  std::uint64_t last_ticket_ = 0;  // of the newest Post, whose bytes are the queued ones
  std::chrono::steady_clock::time_point queued_since_;
  bool writing_ = false;
  int hurry_ = 0;  // waiters that want the queued bytes written without the delay
  bool stop_ = false;
  std::vector<Result> results_;
  // Started last, so every member above exists when it runs.
  std::thread thread_;
};

}  // namespace game
