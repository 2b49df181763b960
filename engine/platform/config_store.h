// Configured values of a run: one `KEY = VALUE` file in the persistent folder (settings.ini)
// overlaid by `--set KEY=VALUE` on the command line. The app fills the process store at
// start-up; modules read their keys with a default, so a key nobody set behaves as built.
// Reads are safe from any thread (download and socket threads read their limits).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

class ConfigStore {
 public:
  // The store of this process (what the app loaded); tests may Clear() it.
  static ConfigStore& Process();
  // Where problems met while reading values go (a value that does not parse). The app points
  // it at the log; by default problems go to stderr. Not thread-safe: set once at start-up.
  static void SetProblemHandler(std::function<void(const std::string&)> handler);

  // Reads `KEY = VALUE` lines; blank lines and lines starting with '#' or ';' are skipped; a
  // later line wins. A missing file is not an error. Malformed lines are skipped and reported
  // as "FILE:LINE: message" in `errors`; returns false when there was any.
  bool LoadFile(const std::filesystem::path& file, std::vector<std::string>* errors);
  // One `KEY=VALUE` assignment (the command line's --set). False, with a message naming the
  // text, when there is no '=' or the key is not a key.
  bool SetAssignment(std::string_view text, std::string* error);
  void Set(std::string_view key, std::string value);
  void Erase(std::string_view key);
  void Clear();

  std::optional<std::string> Find(std::string_view key) const;
  bool Has(std::string_view key) const { return Find(key).has_value(); }
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  // Numbers and switches: the fallback when the key is missing or its value does not parse
  // (the latter reported through the problem handler, naming the key and the value).
  int64_t GetInt(std::string_view key, int64_t fallback) const;
  double GetDouble(std::string_view key, double fallback) const;
  // true/false, yes/no, on/off, 1/0 (any case).
  bool GetBool(std::string_view key, bool fallback) const;
  // Every entry, sorted by key.
  std::vector<std::pair<std::string, std::string>> Entries() const;

  // Letters, digits, '.', '_' and '-', starting with a letter or '_'.
  static bool IsKey(std::string_view key);

 private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace eng
