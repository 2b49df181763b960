// Frame checks, the crash-safe write (POSIX: open, write, fsync, rename, fsync of the folder)
// and the thread that does those writes off the caller's thread.
#include "client/player/save_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

namespace game {

namespace {

std::string SystemText(int err) { return std::generic_category().message(err); }

// err comes in by value, so the caller's errno is saved before the formatting here can change it.
[[noreturn]] void ThrowIo(std::string_view action, const std::filesystem::path& path, int err) {
  throw SaveIoError(fmt::format("cannot {} {}: {}", action, path.string(), SystemText(err)));
}

// Closes the descriptor on every path out of WriteAtomic.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) { ::close(fd); }
  }
  // Leaves -1 behind, so the destructor cannot close the same number a second time, when it might
  // already belong to another open file.
  int Release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

}  // namespace

// Appends to the whole name and keeps the extension: LocalPlayerSave.bin becomes
// LocalPlayerSave.bin.tmp. The result stays in the same folder, as rename does not work across
// file systems.
std::filesystem::path SaveFile::WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path out = path;
  out += std::string(suffix);
  return out;
}

// magic must hold at least four bytes; its length is not checked. A 20-byte payload gives a
// 36-byte file.
std::vector<std::uint8_t> SaveFile::Wrap(std::string_view magic, std::uint32_t version,
                                         std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> out;
  out.reserve(SaveFrame::kHeaderSize + payload.size() + SaveFrame::kTrailerSize);
  BinaryWriter w(out);
  w.WriteBytes({reinterpret_cast<const std::uint8_t*>(magic.data()), 4});
  w.WriteU32(version);
  w.WriteU32(static_cast<std::uint32_t>(payload.size()));
  w.WriteBytes(payload);
  // The sum is taken before its own four bytes are appended, so it covers exactly the header and
  // the payload.
  w.WriteU32(Crc32(out));
  return out;
}

SaveFrame SaveFile::Unwrap(std::span<const std::uint8_t> bytes, std::string_view magic,
                           std::uint32_t max_version, const std::string& what) {
  constexpr std::size_t kFrame = SaveFrame::kHeaderSize + SaveFrame::kTrailerSize;
  if (bytes.size() < kFrame) {
    throw SaveFormatError(fmt::format("{}: {} bytes, shorter than the {}-byte frame (file cut short?)", what,
                                      bytes.size(), kFrame));
  }
  BinaryReader r(bytes, what);
  const auto found = r.ReadBytes(4, "magic");
  if (std::memcmp(found.data(), magic.data(), 4) != 0) {
    throw SaveFormatError(fmt::format("{}: not a {} file (magic bytes differ)", what, magic));
  }
  SaveFrame frame;
  frame.version = r.ReadU32("version");
  const std::uint32_t length = r.ReadU32("payload length");
  // The size check above keeps this subtraction from wrapping below zero. A 36-byte file must
  // state 20; a stated 24 is reported as cut short, a stated 16 as bytes appended.
  if (length != bytes.size() - kFrame) {
    throw SaveFormatError(fmt::format("{}: payload length {} does not match the file's {} bytes ({})", what,
                                      length, bytes.size(),
                                      length > bytes.size() - kFrame ? "file cut short" : "bytes appended"));
  }
  const auto body = r.ReadBytes(length, "payload");
  const std::uint32_t stored = r.ReadU32("checksum");
  const std::uint32_t actual = Crc32(bytes.first(SaveFrame::kHeaderSize + length));
  if (stored != actual) {
    throw SaveFormatError(
        fmt::format("{}: checksum {:08x} does not match the contents ({:08x}): the file is damaged", what,
                    stored, actual));
  }
  // Tested after the checksum, so a version error means an intact file of another format and not a
  // flipped bit in the version field.
  if (frame.version == 0 || frame.version > max_version) {
    throw SaveFormatError(fmt::format("{}: format version {} is not one this client reads (1 to {})", what,
                                      frame.version, max_version));
  }
  frame.payload.assign(body.begin(), body.end());
  return frame;
}

std::vector<std::uint8_t> SaveFile::ReadAll(const std::filesystem::path& path, std::size_t max_bytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) { ThrowIo("read", path, ec.value()); }
  // Compared before the buffer is allocated, so the limit also bounds the memory used.
  if (size > max_bytes) {
    throw SaveFormatError(
        fmt::format("{}: {} bytes, more than the {} a save may hold", path.string(), size, max_bytes));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) { ThrowIo("open", path, errno); }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Fewer bytes than file_size reported, for instance because the file shrank in between. The
  // stream gives no error number of its own, so EIO stands in.
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) { ThrowIo("read", path, EIO); }
  return bytes;
}

// The temp name is fixed, so only one write per path may run at a time; SaveWriter keeps to this
// by writing from its single thread.
void SaveFile::WriteAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path temp = WithSuffix(path, kTempSuffix);
  Fd file;
  file.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file.fd < 0) { ThrowIo("create", temp, errno); }
  // Always throws, so the code after a call to it does not run. err is evaluated before close and
  // unlink, which may overwrite errno.
  auto fail = [&](std::string_view action, int err) {
    ::close(file.Release());
    ::unlink(temp.c_str());
    ThrowIo(action, temp, err);
  };
  std::size_t done = 0;
  // write may take only part of the bytes: if 30 of 40 are accepted, the next turn starts at
  // offset 30 with 10 left. A call interrupted by a signal is simply repeated.
  while (done < bytes.size()) {
    const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) { continue; }
      fail("write", errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // Must come before the rename; otherwise a crash could leave the new name pointing at contents
  // that never reached the disk.
  if (::fsync(file.fd) != 0) { fail("flush", errno); }
  // Closed by hand because close can still report a write error, which the destructor would
  // ignore.
  if (::close(file.Release()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    ThrowIo("close", temp, err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    ThrowIo("rename over", path, err);
  }
  // The rename itself lives in the folder's entry: flush it too. A folder that cannot be
  // opened (odd file systems) still holds the renamed file; nothing to undo.
  Fd dir;
  // A bare file name has an empty parent path, which open would reject, so the current folder is
  // used.
  dir.fd = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd >= 0) { (void)::fsync(dir.fd); }
}

std::filesystem::path SaveFile::MoveAside(const std::filesystem::path& path) {
  std::filesystem::path aside = WithSuffix(path, kDamagedSuffix);
  if (::rename(path.c_str(), aside.c_str()) != 0) { ThrowIo("move aside", path, errno); }
  return aside;
}

}  // namespace game

namespace game {

// [SECTION] SaveWriter

SaveWriter::SaveWriter(std::chrono::steady_clock::duration delay)
    : delay_(delay), thread_([this] { Run(); }) {}

// stop_ is set under the mutex so the thread cannot miss it between testing its condition and
// going to sleep. The join lasts until a queued write has ended.
SaveWriter::~SaveWriter() {
  {
    std::unique_lock lock(mutex_);
    stop_ = true;  // the thread writes what is queued before it ends
  }
  wake_.notify_all();
  thread_.join();
}

std::uint64_t SaveWriter::Post(std::filesystem::path path, std::vector<std::uint8_t> bytes) {
  std::uint64_t ticket = 0;
  {
    std::unique_lock lock(mutex_);
    // Only the first bytes of a burst start the clock, so steady posting cannot put off the write.
    // With a 0.2 s delay, posts at 0, 0.1 and 0.15 s lead to one write at about 0.2 s with the
    // last bytes.
    if (!has_queued_) { queued_since_ = std::chrono::steady_clock::now(); }
    path_ = std::move(path);
    queued_.swap(bytes);  // the replaced bytes are freed below, outside the lock
    has_queued_ = true;
    // Tickets start at 1, so 0 can mean none. A replaced post gets no result: if 4 replaces 3 in
    // the queue, only 4 is reported.
    ticket = ++last_ticket_;
  }
  wake_.notify_all();
  return ticket;
}

void SaveWriter::TakeResults(std::vector<Result>& out) {
  std::unique_lock lock(mutex_);
  for (Result& r : results_) { out.push_back(std::move(r)); }
  results_.clear();
}

void SaveWriter::Wait() {
  std::unique_lock lock(mutex_);
  // A count and not a flag, so one waiter leaving does not cancel the hurry of another.
  ++hurry_;
  wake_.notify_all();
  idle_.wait(lock, [this] { return !has_queued_ && !writing_; });
  --hurry_;
}

// Dropped tickets get no result. Once this returns, a write begun earlier can no longer put the
// file back after the caller deletes it.
void SaveWriter::DropQueued() {
  std::unique_lock lock(mutex_);
  has_queued_ = false;
  queued_.clear();
  idle_.wait(lock, [this] { return !writing_; });
}

void SaveWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return has_queued_ || stop_; });
    // Tests the queue and not stop_, so bytes queued before the stop are still written.
    if (!has_queued_) {
      return;  // stopping with nothing left
    }
    // Let a burst of changes gather: the newest bytes at the end of the delay are written.
    wake_.wait_until(lock, queued_since_ + delay_, [this] { return stop_ || hurry_ > 0 || !has_queued_; });
    if (!has_queued_) {
      continue;  // dropped meanwhile
    }
    // Path, bytes and ticket are taken together under the lock, since Post may replace them during
    // the write.
    std::filesystem::path path = path_;
    std::vector<std::uint8_t> bytes;
    bytes.swap(queued_);
    const std::uint64_t ticket = last_ticket_;  // queued bytes are always the newest posted
    has_queued_ = false;
    writing_ = true;
    lock.unlock();
    Result result{ticket, true, {}};
    // An exception leaving the thread function would end the process, so it becomes a failed
    // result.
    try {
      if (path.has_parent_path()) { std::filesystem::create_directories(path.parent_path()); }
      SaveFile::WriteAtomic(path, bytes);
    } catch (const std::exception& e) {
      result.ok = false;
      result.error = e.what();
    }
    lock.lock();
    writing_ = false;
    // Stored under the same lock that clears writing_, so a caller returning from Wait finds the
    // result in TakeResults.
    results_.push_back(std::move(result));
    idle_.notify_all();
  }
}

}  // namespace game
