// A scratch folder for one test: made fresh and empty under the system's temporary folder
// ("<prefix>-<pid>-<n>", unique within the run and across parallel test processes), removed
// with everything in it when the object goes.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace eng::test {

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "parapet-test") {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& path() const { return root_; }  // the same folder, by its older name
  // root/name, made when missing.
  std::filesystem::path Dir(std::string_view name) const {
    auto dir = root_ / name;
    std::filesystem::create_directories(dir);
    return dir;
  }
  // Writes the bytes to file (any path), making its folders.
  static void Write(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  static void Write(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    Write(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

 private:
  std::filesystem::path root_;
};

}  // namespace eng::test
