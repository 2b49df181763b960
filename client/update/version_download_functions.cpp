// The hot update's downloads (see version_download_functions.h). Messages go to the engine's log.
#include "client/update/version_download_functions.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "client/update/update_files.h"
#include "client/update/update_url.h"
#include "client/update/version_def.h"
#include "client/update/version_setting.h"
#include "engine/log/log.h"

namespace game {

namespace fs = std::filesystem;

namespace {

// One transfer shared by its polling task and its background thread.
struct Job {
  std::string url;  // as requested (cache stamp included)
  // RunNoBS replaces this file at the very end; RunBS appends to it in place, so what is there
  // between attempts is the resume point.
  fs::path path;
  // Length in bytes of the size prefix expected at the start of the body; 0 means the body has
  // none and skips the size check.
  int32_t size_check = 0;
  std::string md5;
  // Limit for the transfer. RunNoBS takes VersionSetting::index_max_bytes() when it is 0 or less;
  // RunBS hands it to the request as it is.
  int64_t max_bytes = 0;
  // The running request holds a pointer to this flag, so the Job must outlive the request.
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  std::atomic<int64_t> bytes{0};                     // bytes in the target file, published by the worker
  EDownloadResult result = EDownloadResult::Failed;  // written before done is raised
};

std::mutex g_jobs_mutex;
// Weak entries let a Job die with its task and worker; the list never keeps one alive. Guarded by
// g_jobs_mutex.
std::vector<std::weak_ptr<Job>> g_jobs;

// Pruning at each registration keeps the list from growing with every download made.
void Register(const std::shared_ptr<Job>& job) {
  std::lock_guard lock(g_jobs_mutex);
  std::erase_if(g_jobs, [](const std::weak_ptr<Job>& j) { return j.expired(); });
  g_jobs.push_back(job);
}

// Stops the job when its task goes away before the transfer ended (a stopped task, a quit).
struct CancelOnExit {
  std::shared_ptr<Job> job;
  // Runs when the coroutine's frame is destroyed, at a normal end as well as an early one. After a
  // normal end done is already set, so the flag stays untouched.
  ~CancelOnExit() {
    if (job && !job->done.load()) { job->cancel.store(true); }
  }
};

eng::HttpRequest MakeGet(const std::string& url) {
  eng::HttpRequest request;
  request.method = "GET";
  request.url = url;
  // Secure transfers use HTTP/1.0 as the update servers expect; the certificate is verified.
  if (update_url::IsHttps(url)) { request.version = eng::HttpVersion::Http1_0; }
  return request;
}

bool IsSuccess(int status) { return status >= 200 && status < 300; }

// Returns 0 when the size cannot be read, so a missing file counts as empty and a resumed download
// starts at byte 0.
int64_t FileLength(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

// The digest check shared by both forms: true when md5 is empty or matches exactly.
bool CheckDigest(const fs::path& path, const std::string& md5, std::string digest = {}) {
  if (md5.empty()) { return true; }
  // An empty digest means the caller has none at hand, so the whole file is read here.
  if (digest.empty()) { digest = VersionDownloadFunctions::GetFileMD5(path); }
  if (digest != md5) {
    eng::log::Warning(fmt::format("MD5 check failed! invalid md5={0}", digest));
    return false;
  }
  eng::log::Info("MD5 check passed.");
  return true;
}

EDownloadResult RunNoBS(Job& job) {
  // GetLength gives 0 both for an empty or absent file and for a failed HEAD request. All of these
  // become NotExists, which also ends the retries in Download_NoBS.
  if (VersionDownloadFunctions::GetLength(job.url) == 0) {
    eng::log::Warning("File not Exist");
    return EDownloadResult::NotExists;
  }
  eng::HttpRequest request = MakeGet(job.url);
  const int64_t cap = job.max_bytes > 0 ? job.max_bytes : VersionSetting::index_max_bytes();
  // The prefix comes on top of the cap: with a cap of 1000 and a 4-byte prefix the body may hold
  // 1004 bytes.
  request.max_body_bytes = static_cast<size_t>(cap + job.size_check);
  eng::HttpBlockingOptions options;
  options.cancel = &job.cancel;
  const eng::HttpResponse response = update_url::SendChecked(request, options);
  if (!response.ok()) {
    eng::log::Warning("Download failed: " + response.error);
    return EDownloadResult::Failed;
  }
  if (!IsSuccess(response.status)) {
    eng::log::Warning(fmt::format("Download failed: GET {0}: status {1}", job.url, response.status));
    return EDownloadResult::Failed;
  }
  // A view into response.body, not a copy, so the response has to stay alive until the file is
  // written.
  std::span<const uint8_t> kept(response.body);
  std::optional<update_files::PrefixedBody> prefixed;
  if (job.size_check > 0) {
    std::string why;
    prefixed = update_files::CutLengthPrefix(response.body, static_cast<size_t>(job.size_check), &why);
    if (!prefixed) {
      eng::log::Warning("File size check failed! " + why);
      return EDownloadResult::Failed;
    }
    eng::log::Info(fmt::format("checkSize={0}({0:x})", static_cast<int32_t>(prefixed->announced)));
    // Nothing past the length the prefix announces is written; the size check still sees it.
    kept = prefixed->kept;
  }
  // The stored copy is replaced only once every check passed; until then the body sits in a
  // temporary file beside it.
  const fs::path temp = job.path.string() + ".part";
  const size_t keep = kept.size();
  FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) {
    eng::log::Warning(
        fmt::format("Download failed: cannot create {0}: {1}", temp.string(), std::strerror(errno)));
    return EDownloadResult::Failed;
  }
  bool written = true;
  // Writes in blocks and stops at the first short write. Example: 25000 bytes go out as 10240,
  // 10240 and 4520.
  for (size_t at = 0; at < keep && written; at += VersionDef::READ_BLOCK_SIZE) {
    const size_t n = std::min(keep - at, static_cast<size_t>(VersionDef::READ_BLOCK_SIZE));
    written = std::fwrite(kept.data() + at, 1, n, file) == n;
  }
  // The calls stand to the left of && so that they run even after a failed write; otherwise the
  // file would stay open. A failing flush or close also counts as a failed write, since buffered
  // data may only reach the disk there.
  written = std::fflush(file) == 0 && written;
  written = std::fclose(file) == 0 && written;
  // Every failure after the temporary file is closed leaves through here, which removes it and
  // leaves job.path as it was.
  const auto fail = [&temp] {
    std::error_code ec;
    fs::remove(temp, ec);
    return EDownloadResult::Failed;
  };
  if (!written) {
    eng::log::Warning(
        fmt::format("Download failed: cannot write {0}: {1}", temp.string(), std::strerror(errno)));
    return fail();
  }
  // The digest is taken from the temporary file, so it covers the kept bytes as they were written
  // and not the raw response body.
  if (!CheckDigest(temp, job.md5)) { return fail(); }
  if (prefixed) {
    if (!prefixed->complete()) {
      eng::log::Info(fmt::format("Size check failed, invalid file size: {0}", prefixed->after_prefix));
      return fail();
    }
    eng::log::Info("Size check passed.");
  }
  std::string error;
  // The last step that can fail: up to here an existing job.path still has its old content.
  if (!update_files::ReplaceAtomic(temp, job.path, &error)) {
    eng::log::Warning("Download failed: " + error);
    return fail();
  }
  return EDownloadResult::Success;
}

EDownloadResult RunBS(Job& job) {
  {
    // Append mode creates a missing file and shows that the path can be written, without touching
    // bytes left by an earlier attempt.
    FILE* file = std::fopen(job.path.c_str(), "ab");
    if (file == nullptr) {
      eng::log::Warning(
          fmt::format("Download failed: cannot open {0}: {1}", job.path.string(), std::strerror(errno)));
      return EDownloadResult::Failed;
    }
    std::fclose(file);
  }
  // The length of the local file is the only resume state. It is published at once so that
  // progress starts at the resumed size and not at 0.
  const int64_t offset = FileLength(job.path);
  job.bytes.store(offset);
  const int64_t length = VersionDownloadFunctions::GetLength(job.url);
  // A failed HEAD request lands here too. The partial file stays in place for a later call.
  if (length == 0) { return EDownloadResult::NotExists; }
  // The digest follows the file while it downloads, so checking it costs no second read.
  std::string digest;
  // A file that is already as long as the server's needs no request. With 500 bytes on both sides
  // the code goes straight to CheckDigest, which reads the file because digest is still empty.
  if (offset < length) {
    update_files::FollowingMd5 follower;
    if (!job.md5.empty()) { follower.Start(job.path); }
    eng::HttpRequest request = MakeGet(job.url);
    request.range_from = offset;
    request.output_file = job.path;
    update_url::SetDownloadLowSpeed(request);
    request.max_file_bytes = job.max_bytes;
    eng::HttpBlockingOptions options;
    options.cancel = &job.cancel;
    options.on_progress = [&job, offset](const eng::HttpProgress& p) {
      // p.received counts this request's bytes alone: resuming at 300 with 200 received publishes
      // 500.
      job.bytes.store(offset + p.received);
    };
    const eng::HttpResponse response = update_url::SendChecked(request, options);
    // Replaces the running estimate with the real size on disk, which differs from it when the
    // transfer did not continue at offset.
    job.bytes.store(FileLength(job.path));
    // Valid only when the body was appended after the bytes the follower started from.
    const bool appended = offset == 0 || response.resumed;
    if (!job.md5.empty()) {
      // Finish comes before the error returns below, so a started follower is ended on those paths
      // too.
      std::string followed = follower.Finish();
      // If the body was not appended, the followed digest is dropped and CheckDigest reads the
      // finished file instead.
      if (appended) { digest = std::move(followed); }
    }
    if (!response.ok()) {
      eng::log::Warning("Download failed: " + response.error);
      // The bytes received so far are kept on purpose: the next attempt measures the file again
      // and continues after them.
      return EDownloadResult::Failed;
    }
    // 416: the file already holds everything the server has; the digest decides.
    if (response.status != 416 && !IsSuccess(response.status)) {
      eng::log::Warning(fmt::format("Download failed: GET {0}: status {1}", job.url, response.status));
      return EDownloadResult::Failed;
    }
  }
  if (!CheckDigest(job.path, job.md5, digest)) {
    // A complete file with the wrong digest would fail every later attempt at full length:
    // drop it, so the next attempt fetches the file again.
    std::error_code ec;
    fs::remove(job.path, ec);
    // Publishes the removal, so the last progress report falls back to 0 along with the file.
    job.bytes.store(0);
    return EDownloadResult::Failed;
  }
  return EDownloadResult::Success;
}

// Registers the job before the thread starts, so CancelAll can reach it from the first moment. run
// is RunNoBS or RunBS.
void StartWorker(const std::shared_ptr<Job>& job, EDownloadResult (*run)(Job&)) {
  Register(job);
  // The thread is detached and holds its own shared_ptr, so the Job stays valid even when the task
  // that polls it is destroyed first.
  std::thread([job, run] {
    EDownloadResult result = EDownloadResult::Failed;
    // An exception leaving a thread's function would end the process; here it becomes a Failed
    // result, and done is still raised so the polling task does not wait forever.
    try {
      // A job cancelled before its thread got to run makes no request at all.
      result = job->cancel.load() ? EDownloadResult::Failed : run(*job);
    } catch (const std::exception& e) { eng::log::Warning(std::string("Download failed: ") + e.what()); }
    job->result = result;
    // The release store pairs with the acquire load in the polling loops: whoever sees done as
    // true also sees the result written just before.
    job->done.store(true, std::memory_order_release);
  }).detach();
}

}  // namespace

eng::Routine VersionDownloadFunctions::Download_NoBS(Cell<bool> ret, std::string url, fs::path path,
                                                     int32_t sizeCheckBytes, std::string md5, int maxRetry,
                                                     int64_t maxBytes) {
  ret->Value(false);
  // maxRetry counts the attempts after the first: 2 allows three attempts in all, and a negative
  // value allows none and leaves ret false.
  for (int i = 0; i <= maxRetry; ++i) {
    auto cell = std::make_shared<Ref<EDownloadResult>>(EDownloadResult::Failed);
    co_yield DoDownload_NoBS_MT(cell, url, path, sizeCheckBytes, md5, maxBytes);
    if (cell->Value() == EDownloadResult::Success) {
      ret->Value(true);
      co_return;
    }
    // Another attempt is pointless when the server reports no content, so the remaining retries
    // are skipped.
    if (cell->Value() == EDownloadResult::NotExists) { co_return; }
  }
}

eng::Routine VersionDownloadFunctions::Download_BS(Cell<bool> ret, std::string url, fs::path path,
                                                   std::string md5, int maxRetry, ProgressFn onProgress,
                                                   int64_t maxBytes) {
  ret->Value(false);
  // Counts attempts as Download_NoBS does, but each one resumes from the bytes the last one left
  // in path, unless a wrong digest removed them.
  for (int i = 0; i <= maxRetry; ++i) {
    auto cell = std::make_shared<Ref<EDownloadResult>>(EDownloadResult::Failed);
    co_yield DoDownload_BS_MT(cell, url, path, md5, onProgress, maxBytes);
    if (cell->Value() == EDownloadResult::Success) {
      ret->Value(true);
      co_return;
    }
    if (cell->Value() == EDownloadResult::NotExists) { co_return; }
  }
}

eng::Routine VersionDownloadFunctions::DoDownload_NoBS_MT(Cell<EDownloadResult> ret, std::string url,
                                                          fs::path path, int32_t sizeCheckBytes,
                                                          std::string md5, int64_t maxBytes) {
  ret->Value(EDownloadResult::Failed);
  eng::log::Info(fmt::format("Download_NoBS {0} to {1}", url, path.string()));
  auto job = std::make_shared<Job>();
  // The stamped address is used for the requests, while the log lines keep the plain one.
  // DoDownload_BS_MT requests its url without a stamp.
  job->url = update_url::AddStamp(url);
  job->path = std::move(path);
  job->size_check = sizeCheckBytes;
  job->md5 = std::move(md5);
  job->max_bytes = maxBytes;
  // Declared before the worker starts, so the transfer is cancelled if this routine is destroyed
  // at one of the yields below.
  CancelOnExit guard{job};
  StartWorker(job, &RunNoBS);
  // Gives control back on each pass, so the main thread keeps running while the worker blocks on
  // the network.
  while (!job->done.load(std::memory_order_acquire)) { co_yield nullptr; }
  ret->Value(job->result);
  if (job->result == EDownloadResult::Success) {
    eng::log::Info("Download successs");
  } else {
    eng::log::Warning(fmt::format("Download failed: {0}", url));
  }
  co_yield nullptr;
}

eng::Routine VersionDownloadFunctions::DoDownload_BS_MT(Cell<EDownloadResult> ret, std::string url,
                                                        fs::path path, std::string md5, ProgressFn onProgress,
                                                        int64_t maxBytes) {
  ret->Value(EDownloadResult::Failed);
  eng::log::Info(fmt::format("Download_BS {0} to {1}", url, path.string()));
  auto job = std::make_shared<Job>();
  job->url = std::move(url);
  job->path = std::move(path);
  job->md5 = std::move(md5);
  job->max_bytes = maxBytes;
  // -1 means the worker has not measured the file yet. It keeps report() silent, whereas 0 is a
  // real size and is reported.
  job->bytes.store(-1);
  CancelOnExit guard{job};
  StartWorker(job, &RunBS);
  int64_t reported = -1;
  // The worker only publishes its byte count; the caller's callback runs here, on the main thread.
  const auto report = [&] {
    const int64_t now = job->bytes.load();
    // Calls back only on a change: -1 gives no call, the first 0 gives one, a second 0 none, then
    // 300 gives one again.
    if (onProgress && now >= 0 && now != reported) {
      reported = now;
      onProgress(now);
    }
  };
  while (!job->done.load(std::memory_order_acquire)) {
    report();
    co_yield nullptr;
  }
  // Catches bytes published between the last poll and done, so the caller gets the final size.
  report();
  ret->Value(job->result);
  co_yield nullptr;
}

// Runs the whole transfer on the calling thread, which is blocked until RunNoBS returns. The job
// is not registered, so CancelAll and RunningCount do not see it.
eng::Routine VersionDownloadFunctions::DoDownload_NoBS_ST(Cell<EDownloadResult> ret, std::string url,
                                                          fs::path path, int32_t sizeCheckBytes,
                                                          std::string md5, int64_t maxBytes) {
  ret->Value(EDownloadResult::Failed);
  eng::log::Info(fmt::format("Download_NoBS {0} to {1}", url, path.string()));
  Job job;
  job.url = update_url::AddStamp(url);
  job.path = std::move(path);
  job.size_check = sizeCheckBytes;
  job.md5 = std::move(md5);
  job.max_bytes = maxBytes;
  const EDownloadResult result = RunNoBS(job);
  ret->Value(result);
  if (result != EDownloadResult::Success) {
    eng::log::Warning(fmt::format("Download failed: {0}", url));
    co_return;
  }
  eng::log::Info("Download successs");
  co_yield nullptr;
}

eng::Routine VersionDownloadFunctions::DoDownload_BS_ST(Cell<bool> ret, std::string url, fs::path path,
                                                        std::string md5) {
  ret->Value(false);
  eng::log::Info(fmt::format("Download_BS {0} to {1}", url, path.string()));
  if (FILE* file = std::fopen(path.c_str(), "ab"); file != nullptr) {
    std::fclose(file);
  } else {
    eng::log::Warning(
        fmt::format("Download failed: cannot open {0}: {1}", path.string(), std::strerror(errno)));
    co_return;
  }
  int64_t offset = FileLength(path);
  const int64_t length = GetLength(url);
  // One block per frame, each its own range request, appended to the file.
  while (offset < length) {
    eng::HttpRequest request = MakeGet(url);
    // Both ends of a byte range are inclusive, hence the - 1: at offset 10240 the request asks for
    // bytes=10240-20479, exactly one block.
    request.headers.emplace_back(
        "Range", fmt::format("bytes={0}-{1}", offset, offset + VersionDef::READ_BLOCK_SIZE - 1));
    request.max_body_bytes = static_cast<size_t>(length);
    const eng::HttpResponse response = update_url::SendChecked(request);
    // Status 200 means the server ignored the range and sent the entire file; 206 means it sent
    // the requested part.
    const bool whole = response.ok() && response.status == 200;
    const bool part = response.ok() && response.status == 206;
    if (!whole && !part) {
      eng::log::Warning(response.ok()
                            ? fmt::format("Download failed: GET {0}: status {1}", url, response.status)
                            : "Download failed: " + response.error);
      co_return;
    }
    if (part) {
      const std::string range = response.Header("Content-Range");
      // A part is appended blindly at the end of the file, so it must begin at offset; any other
      // start would corrupt the content.
      if (range.rfind(fmt::format("bytes {0}-", offset), 0) != 0) {
        eng::log::Warning(
            fmt::format("Download failed: GET {0}: the range {1} does not start at {2}", url, range, offset));
        co_return;
      }
    }
    // A whole body overwrites the file from the start, since appending it would repeat the bytes
    // already there.
    FILE* file = std::fopen(path.c_str(), whole ? "wb" : "ab");
    const size_t n = response.body.size();
    if (file == nullptr || std::fwrite(response.body.data(), 1, n, file) != n || std::fclose(file) != 0) {
      eng::log::Warning(fmt::format("Download failed: cannot write {0}", path.string()));
      co_return;
    }
    offset = whole ? static_cast<int64_t>(n) : offset + static_cast<int64_t>(n);
    eng::log::Info(fmt::format("{0}", static_cast<double>(offset) / static_cast<double>(length)));
    // An empty part would leave offset unchanged and repeat the same request forever; a whole body
    // leaves nothing more to fetch.
    if (n == 0 || whole) { break; }
    co_yield nullptr;
  }
  if (!CheckDigest(path, md5)) { co_return; }
  ret->Value(true);
}

// Asks for the headers alone and blocks until they arrive. A result of 0 can mean an empty file, a
// transport error or a status outside 200 to 299; the log tells the last two apart.
int64_t VersionDownloadFunctions::GetLength(const std::string& url) {
  eng::HttpRequest request;
  request.method = "HEAD";
  request.url = url;
  if (update_url::IsHttps(url)) { request.version = eng::HttpVersion::Http1_0; }
  const eng::HttpResponse response = update_url::SendChecked(request);
  if (!response.ok()) {
    eng::log::Warning("GetLength: " + response.error);
    return 0;
  }
  if (!IsSuccess(response.status)) {
    eng::log::Warning(fmt::format("GetLength: HEAD {0}: status {1}", url, response.status));
    return 0;
  }
  return response.content_length;
}

std::string VersionDownloadFunctions::GetFileMD5(const fs::path& filename) {
  return update_files::Md5OfFile(filename);
}

// Raises the flags and returns without waiting, so workers may still be running afterwards;
// RunningCount tells when they have ended.
void VersionDownloadFunctions::CancelAll() {
  std::lock_guard lock(g_jobs_mutex);
  for (const auto& weak : g_jobs) {
    if (auto job = weak.lock()) { job->cancel.store(true); }
  }
}

int VersionDownloadFunctions::RunningCount() {
  std::lock_guard lock(g_jobs_mutex);
  int n = 0;
  for (const auto& weak : g_jobs) {
    // A cancelled job still counts until its worker raises done.
    if (auto job = weak.lock(); job && !job->done.load()) { ++n; }
  }
  return n;
}

}  // namespace game
