// The configured-values store: file reading, assignments, typed reads.
#include "engine/platform/config_store.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <iostream>
#include <mutex>

namespace eng {

namespace {

// Keeps settings as text and converts them only when they are read. File lines and single
// assignments go through the same split and trim before Set puts them in the map. The typed
// getters fetch a copy through Find, so parsing and reporting run after the lock is released and a
// handler may call back into the store. The handler itself belongs to the process, not to a store,
// and the store's mutex does not cover it.
std::function<void(const std::string&)>& ProblemHandler() {
  static std::function<void(const std::string&)> handler = [](const std::string& text) {
    std::cerr << text << "\n";
  };
  return handler;
}

void Report(const std::string& text) {
  // An empty handler silences the reports.
  if (ProblemHandler()) { ProblemHandler()(text); }
}

// Returns a view into the caller's characters, so it must not outlive them. The casts matter
// because isspace is undefined for negative char values.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
    text.remove_suffix(1);
  }
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) { c = static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
  return out;
}

// Splits "KEY = VALUE"; the message says what is wrong otherwise.
bool SplitAssignment(std::string_view text, std::string_view* key, std::string_view* value,
                     std::string* message) {
  // Only the first '=' splits, so a value may hold more of them: "a = b=c" gives key "a" and value
  // "b=c".
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    *message = "expected KEY=VALUE, got '" + std::string(text) + "'";
    return false;
  }
  *key = Trim(text.substr(0, eq));
  *value = Trim(text.substr(eq + 1));
  // This also catches a missing key: "=5" trims to an empty key, which IsKey refuses.
  if (!ConfigStore::IsKey(*key)) {
    *message = "'" + std::string(*key) + "' is not a settings key (letters, digits, '.', '_', '-')";
    return false;
  }
  return true;
}

}  // namespace

ConfigStore& ConfigStore::Process() {
  static ConfigStore store;
  return store;
}

void ConfigStore::SetProblemHandler(std::function<void(const std::string&)> handler) {
  ProblemHandler() = std::move(handler);
}

bool ConfigStore::IsKey(std::string_view key) {
  if (key.empty()) { return false; }
  const auto first = static_cast<unsigned char>(key.front());
  if (std::isalpha(first) == 0 && first != '_') { return false; }
  for (const char c : key) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) == 0 && c != '.' && c != '_' && c != '-') { return false; }
  }
  return true;
}

bool ConfigStore::LoadFile(const std::filesystem::path& file, std::vector<std::string>* errors) {
  // Binary mode leaves any carriage return of a CRLF line in place; Trim then drops it.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return true;  // no file: every key keeps its default
  }
  bool ok = true;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string_view text = Trim(line);
    // A UTF-8 byte order mark would otherwise stick to the first key and make it fail IsKey, or
    // hide a leading '#'.
    if (number == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") { text = Trim(text.substr(3)); }
    if (text.empty() || text.front() == '#' || text.front() == ';') { continue; }
    std::string_view key;
    std::string_view value;
    std::string message;
    if (!SplitAssignment(text, &key, &value, &message)) {
      // A bad line does not stop the load, so the good lines around it take effect even when the
      // result is false.
      ok = false;
      if (errors != nullptr) {
        errors->push_back(file.string() + ":" + std::to_string(number) + ": " + message);
      }
      continue;
    }
    // key and value are views into line, which the next getline overwrites, so they must be stored
    // before the loop goes on.
    Set(key, std::string(value));
  }
  return ok;
}

bool ConfigStore::SetAssignment(std::string_view text, std::string* error) {
  std::string_view key;
  std::string_view value;
  std::string message;
  if (!SplitAssignment(text, &key, &value, &message)) {
    if (error != nullptr) { *error = message; }
    return false;
  }
  Set(key, std::string(value));
  return true;
}

// Takes the key as given; IsKey is applied earlier, when text is split.
void ConfigStore::Set(std::string_view key, std::string value) {
  std::unique_lock lock(mutex_);
  // The map's std::less<> lets find compare a string_view directly, so a std::string key is built
  // only for a new entry.
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else {
    it->second = std::move(value);
  }
}

void ConfigStore::Erase(std::string_view key) {
  std::unique_lock lock(mutex_);
  if (auto it = values_.find(key); it != values_.end()) { values_.erase(it); }
}

void ConfigStore::Clear() {
  std::unique_lock lock(mutex_);
  values_.clear();
}

// Returns a copy, since a reference could be changed or erased by a writer once the shared lock is
// gone.
std::optional<std::string> ConfigStore::Find(std::string_view key) const {
  std::shared_lock lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) { return std::nullopt; }
  return it->second;
}

std::string ConfigStore::GetString(std::string_view key, std::string_view fallback) const {
  auto value = Find(key);
  return value ? *value : std::string(fallback);
}

int64_t ConfigStore::GetInt(std::string_view key, int64_t fallback) const {
  const auto value = Find(key);
  if (!value) { return fallback; }
  int64_t out = 0;
  const char* end = value->data() + value->size();
  const auto result = std::from_chars(value->data(), end, out);
  // The whole value must be consumed: "12px" stops at 'p' and gives the fallback, as do an empty
  // value, a leading '+' and a number too large for int64_t.
  if (result.ec != std::errc() || result.ptr != end) {
    Report("settings: " + std::string(key) + " = '" + *value + "' is not an integer; using " +
           std::to_string(fallback));
    return fallback;
  }
  return out;
}

double ConfigStore::GetDouble(std::string_view key, double fallback) const {
  const auto value = Find(key);
  if (!value) { return fallback; }
  double out = 0;
  const char* end = value->data() + value->size();
  // from_chars ignores the locale, so "1.5" reads the same everywhere and "1,5" stops at the comma
  // and is refused.
  const auto result = std::from_chars(value->data(), end, out);
  if (result.ec != std::errc() || result.ptr != end) {
    Report("settings: " + std::string(key) + " = '" + *value + "' is not a number; using " +
           std::to_string(fallback));
    return fallback;
  }
  return out;
}

bool ConfigStore::GetBool(std::string_view key, bool fallback) const {
  const auto value = Find(key);
  if (!value) { return fallback; }
  const std::string text = Lower(*value);
  if (text == "true" || text == "yes" || text == "on" || text == "1") { return true; }
  if (text == "false" || text == "no" || text == "off" || text == "0") { return false; }
  // Anything else is reported rather than guessed, including "2" and an empty value.
  Report("settings: " + std::string(key) + " = '" + *value + "' is not true or false; using " +
         (fallback ? "true" : "false"));
  return fallback;
}

std::vector<std::pair<std::string, std::string>> ConfigStore::Entries() const {
  std::shared_lock lock(mutex_);
  // The copy is made before the lock is released, so the caller gets a consistent snapshot.
  return {values_.begin(), values_.end()};
}

}  // namespace eng
