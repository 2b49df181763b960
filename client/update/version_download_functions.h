// The hot update's downloads: one file over HTTP(S) into a local path, with an optional 4-byte
// length prefix (version files), an MD5 check and retries. "NoBS" writes the file anew each
// time; "BS" continues a partial file from where it stopped. The MT workers run the transfer on
// a background thread that the task polls once per frame through an atomic done flag; the ST
// forms run on the calling task's thread. Results come back in shared result cells.
//
// Background threads never keep the process alive: CancelAll (called when the application
// quits) stops every transfer and nothing waits for the threads. Progress reaches callers on
// the main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "client/core/ref.h"
#include "engine/task/routine.h"

namespace game {

enum class EDownloadResult : int32_t { Success = 0, Failed = 1, NotExists = 2 };

class VersionDownloadFunctions {
 public:
  // Receives the bytes now in the file (main thread).
  using ProgressFn = std::function<void(int64_t)>;
  template <class T>
  using Cell = std::shared_ptr<Ref<T>>;

  // Up to maxRetry + 1 attempts of the MT worker; NotExists stops at once. maxBytes > 0 caps
  // the body kept (the index's size, or the setting for the server index).
  static eng::Routine Download_NoBS(Cell<bool> ret, std::string url, std::filesystem::path path,
                                    int32_t sizeCheckBytes, std::string md5, int maxRetry,
                                    int64_t maxBytes = 0);
  static eng::Routine Download_BS(Cell<bool> ret, std::string url, std::filesystem::path path,
                                  std::string md5, int maxRetry, ProgressFn onProgress, int64_t maxBytes = 0);

  static eng::Routine DoDownload_NoBS_MT(Cell<EDownloadResult> ret, std::string url,
                                         std::filesystem::path path, int32_t sizeCheckBytes, std::string md5,
                                         int64_t maxBytes = 0);
  static eng::Routine DoDownload_BS_MT(Cell<EDownloadResult> ret, std::string url, std::filesystem::path path,
                                       std::string md5, ProgressFn onProgress, int64_t maxBytes = 0);
  static eng::Routine DoDownload_NoBS_ST(Cell<EDownloadResult> ret, std::string url,
                                         std::filesystem::path path, int32_t sizeCheckBytes, std::string md5,
                                         int64_t maxBytes = 0);
  static eng::Routine DoDownload_BS_ST(Cell<bool> ret, std::string url, std::filesystem::path path,
                                       std::string md5);

  // The length a HEAD answer announces (-1 when it gives none); 0 on any failure, logged as a
  // warning (no answer, an error status, a refused address or certificate).
  static int64_t GetLength(const std::string& url);
  // 32 lower-case hexadecimal digits; empty when the file cannot be read.
  static std::string GetFileMD5(const std::filesystem::path& filename);

  // Stops every running transfer; their tasks end with Failed. Nothing waits for the threads.
  static void CancelAll();
  // Background transfers still running (tests).
  static int RunningCount();
};

}  // namespace game
