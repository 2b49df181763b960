// The local event file: append, flush, roll over at the cap.
#include "client/services/local_event_file.h"

#include <system_error>
#include <utility>

#include "client/diagnostics/log_w.h"

namespace game {

// Appends each service event as one line to a file that is first opened by the first Record, not
// by the constructor. Record goes through Open, which does nothing while the file is open, and
// keeps a running byte count so that the cap can be checked without asking the file system each
// time. Open and write failures share one flag, so only the first is logged; later events are
// still tried.
LocalEventFile::LocalEventFile(std::filesystem::path folder, int64_t max_bytes)
    : folder_(std::move(folder)),
      path_(folder_ / kFileName),
      max_bytes_(max_bytes < 1024 ? 1024 : max_bytes) {}

LocalEventFile::~LocalEventFile() { Close(); }

bool LocalEventFile::Open() {
  if (file_ != nullptr) { return true; }
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  file_ = std::fopen(path_.c_str(), "ab");
  if (file_ == nullptr) {
    if (!reported_) {
      LogW::Error("LocalEventFile: cannot open {0} for writing; service events are not kept", path_.string());
    }
    reported_ = true;
    return false;
  }
  const auto size = std::filesystem::file_size(path_, ec);
  // Append mode continues a file left by an earlier run, so its bytes count toward the cap; an
  // unreadable size counts as 0.
  size_ = ec ? 0 : static_cast<int64_t>(size);
  return true;
}

void LocalEventFile::Close() {
  if (file_ != nullptr) { std::fclose(file_); }
  file_ = nullptr;
}

void LocalEventFile::Record(const EventRecord& record) {
  const std::string line = EncodeEventLine(record) + "\n";
  if (!Open()) { return; }
  // An empty file takes a line of any length, so a line above the cap causes no pointless roll.
  // With a cap of 1024 and 1000 bytes held, a 24-byte line still fits, while a 30-byte line gives
  // 1030 and rolls first.
  if (size_ > 0 && size_ + static_cast<int64_t>(line.size()) > max_bytes_) {
    // Open returns at once while file_ is set, so without this Close the new line would go into
    // the rolled file.
    Close();
    std::error_code ec;
    std::filesystem::rename(path_, folder_ / kRolledFileName, ec);
    if (ec) { LogW::Warning("LocalEventFile: cannot roll {0} over: {1}", path_.string(), ec.message()); }
    if (!Open()) { return; }
  }
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
    if (!reported_) {
      LogW::Error("LocalEventFile: writing {0} failed; service events may be missing", path_.string());
    }
    reported_ = true;
    return;
  }
  size_ += static_cast<int64_t>(line.size());
}

}  // namespace game
