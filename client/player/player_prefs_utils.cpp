// The key-value store behind PlayerPrefsUtils and its file form.
#include "client/player/player_prefs_utils.h"

#include <map>
#include <system_error>
#include <variant>

#include "client/diagnostics/log_w.h"
#include "client/player/binary_io.h"
#include "client/player/save_file.h"
#include "engine/platform/paths.h"

namespace game {

namespace {

using Value = std::variant<int, float, std::string>;
// Kind bytes in the file, per value.
enum class Kind : std::uint8_t { Int = 1, Float = 2, String = 3 };

// The state shared by all the static calls. loadedFrom lets Loaded() notice a changed folder, and
// the transparent std::less<> lets a string_view key be looked up without building a string.
struct Store {
  std::filesystem::path loadedFrom;
  bool loaded = false;
  bool damagedPending = false;  // the file failed to load: move it aside before writing
  std::map<std::string, Value, std::less<>> values;
};

Store& TheStore() {
  static Store store;
  return store;
}

void Load(Store& s) {
  s.values.clear();
  s.damagedPending = false;
  // Set before the file is read, so a missing or damaged file counts as loaded too and is not
  // tried again on each access.
  s.loaded = true;
  s.loadedFrom = PlayerPrefsUtils::FilePath();
  std::error_code ec;
  if (!std::filesystem::exists(s.loadedFrom, ec)) { return; }
  try {
    const auto bytes = SaveFile::ReadAll(s.loadedFrom, PlayerPrefsUtils::kMaxFileBytes);
    PlayerPrefsUtils::DecodeInto(bytes, s.loadedFrom.string());
  } catch (const std::exception& e) {
    s.values.clear();
    // The damaged file stays where it is for now; only Save moves it.
    s.damagedPending = true;
    LogW::Error("Cannot load the settings file: {0}. Settings start empty; the file is kept as {1}{2}",
                e.what(), PlayerPrefsUtils::FILE_NAME, SaveFile::kDamagedSuffix);
  }
}

// Everything but Reload and DecodeInto reaches the store through here. When the folder has
// changed, Load clears the map first, so values not yet saved for the old folder are dropped.
Store& Loaded() {
  Store& s = TheStore();
  if (!s.loaded || s.loadedFrom != PlayerPrefsUtils::FilePath()) { Load(s); }
  return s;
}

template <class T>
T GetAs(std::string_view key, T default_value) {
  Store& s = Loaded();
  const auto it = s.values.find(key);
  if (it == s.values.end()) { return default_value; }
  // No conversion between kinds: a key set with SetInt to 3 gives GetFloat its default, not 3.0.
  if (const T* v = std::get_if<T>(&it->second)) { return *v; }
  return default_value;
}

// Changes memory only; the file keeps its old values until Save.
void Set(std::string_view key, Value value) {
  Store& s = Loaded();
  s.values.insert_or_assign(std::string(key), std::move(value));
}

}  // namespace

std::filesystem::path PlayerPrefsUtils::FilePath() { return eng::Paths::PersistentDataPath() / FILE_NAME; }

void PlayerPrefsUtils::SetInt(std::string_view key, int value) { Set(key, value); }
int PlayerPrefsUtils::GetInt(std::string_view key, int default_value) {
  return GetAs<int>(key, default_value);
}
void PlayerPrefsUtils::SetFloat(std::string_view key, float value) { Set(key, value); }
float PlayerPrefsUtils::GetFloat(std::string_view key, float default_value) {
  return GetAs<float>(key, default_value);
}
void PlayerPrefsUtils::SetString(std::string_view key, std::string_view value) {
  // The variant holds std::string, so the text is copied and the caller's view need not outlive
  // the call.
  Set(key, std::string(value));
}
std::string PlayerPrefsUtils::GetString(std::string_view key, std::string_view default_value) {
  return GetAs<std::string>(key, std::string(default_value));
}

bool PlayerPrefsUtils::HasKey(std::string_view key) { return Loaded().values.contains(key); }

void PlayerPrefsUtils::DeleteKey(std::string_view key) {
  Store& s = Loaded();
  if (const auto it = s.values.find(key); it != s.values.end()) { s.values.erase(it); }
}

// The file is untouched, so a Reload before the next Save brings the values back.
void PlayerPrefsUtils::DeleteAll() { Loaded().values.clear(); }

// Calls Load directly, as going through Loaded() could read the file twice.
void PlayerPrefsUtils::Reload() { Load(TheStore()); }

bool PlayerPrefsUtils::Save() {
  // Fetched before anything is written, so after a folder change the new folder's own values are
  // loaded first and not replaced by the old ones.
  Store& s = Loaded();
  const std::filesystem::path file = FilePath();
  try {
    std::filesystem::create_directories(file.parent_path());
    // The move has to come before WriteAtomic, which would otherwise replace the damaged bytes. If
    // it throws, nothing is written and the flag stays set, so the next Save tries the move again.
    if (s.damagedPending) {
      std::error_code ec;
      if (std::filesystem::exists(file, ec)) {
        const auto aside = SaveFile::MoveAside(file);
        LogW::Warning("The damaged settings file was moved aside to {0}", aside.string());
      }
      s.damagedPending = false;
    }
    SaveFile::WriteAtomic(file, Encode());
    return true;
  } catch (const std::exception& e) {
    LogW::Error("Saving the settings to {0} failed: {1}", file.string(), e.what());
    return false;
  }
}

// The payload is a u32 count, then for each entry its key, kind byte and value. A single int "a" =
// 5 takes 4 + 5 + 1 + 4 = 14 bytes before the frame is added. The map is sorted, so the same
// values give the same payload whatever order they were set in.
std::vector<std::uint8_t> PlayerPrefsUtils::Encode() {
  const Store& s = Loaded();
  std::vector<std::uint8_t> payload;
  BinaryWriter w(payload);
  w.WriteU32(static_cast<std::uint32_t>(s.values.size()));
  for (const auto& [key, value] : s.values) {
    w.WriteString(key);
    if (const int* i = std::get_if<int>(&value)) {
      w.WriteU8(static_cast<std::uint8_t>(Kind::Int));
      w.WriteI32(*i);
    } else if (const float* f = std::get_if<float>(&value)) {
      w.WriteU8(static_cast<std::uint8_t>(Kind::Float));
      w.WriteF32(*f);
    } else {
      w.WriteU8(static_cast<std::uint8_t>(Kind::String));
      w.WriteString(std::get<std::string>(value));
    }
  }
  return SaveFile::Wrap(kMagic, kVersion, payload);
}

void PlayerPrefsUtils::DecodeInto(std::span<const std::uint8_t> bytes, const std::string& what) {
  const SaveFrame frame = SaveFile::Unwrap(bytes, kMagic, kVersion, what);
  BinaryReader r(frame.payload, what);
  // Filled aside, so an error part-way through leaves the store's values as they were.
  std::map<std::string, Value, std::less<>> values;
  // The count is not used to reserve memory: one that is too high ends in a SaveFormatError when
  // the bytes run out, one too low in ExpectEnd.
  const std::uint32_t count = r.ReadU32("entry count");
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string key = r.ReadString("key");
    const std::uint8_t kind = r.ReadU8("kind of \"" + key + "\"");
    Value value;
    // Kind has a fixed underlying type, so casting an unknown byte is well defined and lands in
    // default, where Fail throws and no value is stored.
    switch (static_cast<Kind>(kind)) {
      case Kind::Int:
        value = r.ReadI32(key);
        break;
      case Kind::Float:
        value = r.ReadF32(key);
        break;
      case Kind::String:
        value = r.ReadString(key);
        break;
      default:
        r.Fail("kind of \"" + key + "\"", "unknown kind byte " + std::to_string(kind));
    }
    // Encode writes from a map and cannot repeat a key, so a repeat means damaged data; emplace
    // alone would silently keep the first value.
    if (values.contains(key)) { r.Fail("key \"" + key + "\"", "the key appears twice"); }
    values.emplace(std::move(key), std::move(value));
  }
  r.ExpectEnd();
  // Only a whole file replaces the values.
  Store& s = TheStore();
  s.values = std::move(values);
}

}  // namespace game
