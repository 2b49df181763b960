// Device id: read from the persistent folder, or made once and written there.
#include "engine/platform/device_id.h"

#include <cctype>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <system_error>

#include "engine/platform/paths.h"

namespace eng {

namespace {
std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}
// Ids already read or made in this process, by folder: a folder whose file cannot be written
// still gives one id for the whole run.
std::map<std::filesystem::path, std::string>& Cache() {
  static std::map<std::filesystem::path, std::string> cache;
  return cache;
}
}  // namespace

std::string DeviceId::MakeNew() {
  std::random_device source;
  std::ostringstream out;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < kLength; i += 8) {
    uint32_t bits = source();
    for (int d = 0; d < 8; ++d, bits >>= 4U) { out << kDigits[bits & 0xFU]; }
  }
  return out.str();
}

bool DeviceId::IsId(const std::string& text) {
  if (text.size() != kLength) { return false; }
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0 ||
        std::isupper(static_cast<unsigned char>(c)) != 0) {
      return false;
    }
  }
  return true;
}

std::string DeviceId::Get(std::string* problem) { return GetIn(Paths::PersistentDataPath(), problem); }

std::string DeviceId::GetIn(const std::filesystem::path& folder, std::string* problem) {
  std::lock_guard<std::mutex> lock(CacheMutex());
  const std::filesystem::path file = folder / kFileName;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    if (IsId(text)) {
      Cache()[folder] = text;
      return text;
    }
    if (problem != nullptr) {
      *problem = file.string() + ": not a device id (32 hexadecimal digits); a new one is made";
    }
  } else if (auto it = Cache().find(folder); it != Cache().end()) {
    return it->second;  // made earlier in this run, the file could not be written
  }
  std::string id = MakeNew();
  Cache()[folder] = id;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path temp = folder / (std::string(kFileName) + ".tmp");
  {
    std::ofstream out(temp, std::ios::trunc);
    out << id << "\n";
    out.close();
    if (!out) {
      if (problem != nullptr) {
        *problem = file.string() + ": cannot be written; the id lasts for this run only";
      }
      return id;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec && problem != nullptr) { *problem = file.string() + ": cannot be written (" + ec.message() + ")"; }
  return id;
}

}  // namespace eng
