// A scratch folder tree for asset tests: made fresh per test, removed afterwards.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace eng::test {

// Owns a scratch folder under the system temp directory: the constructor makes it empty, Dir and
// Write fill it, and the destructor deletes it with its contents. Copying is disabled because two
// owners would delete the same folder.
class TempTree {
 public:
  TempTree() {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test runs apart; the atomic counter separates trees within one
    // process.
    root_ = std::filesystem::temp_directory_path() /
            ("parapet-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears leftovers of an earlier process that had the same id.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path Dir(std::string_view name) const {
    auto dir = root_ / name;
    std::filesystem::create_directories(dir);
    return dir;
  }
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
