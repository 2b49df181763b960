// The shared body of every settings table class (AppSettings::EnemySettings and its siblings are
// generated as SettingsTable<Table, Row>): one shared instance per table, rows keyed by their
// integer primary key in the order keys were first added, loads from the config folder or from
// a given text, the per-table reload count and reload callbacks.
// Row objects are owned by the table and live until Clear() (tests); reloads change them in place.
#pragma once

#include <algorithm>
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/app/table_reader.h"

namespace game {

// What SettingsManager needs of every table.
class ISettingsTable {
 public:
  virtual ~ISettingsTable() = default;
  virtual std::string_view Name() const = 0;
  virtual const std::vector<std::string>& FilePaths() const = 0;
  virtual int Count() const = 0;
  virtual int LoadCount() const = 0;
  // Reload from the table's files, duplicate keys tolerated. Throws eng::TableError.
  virtual void ReloadAll() = 0;
  // Reload from content (the whole text of one file), duplicate keys tolerated.
  virtual void ReloadAllWithString(std::string_view content) = 0;
  // Forgets every row, the reload count and the reload callbacks (tests, a fresh client).
  virtual void Clear() = 0;
};

namespace settings_detail {
// Parses content under file_name when given; otherwise reads file_name from SettingsManager's
// config folder when one is set, else finds Config/<file_name> in the resource roots.
eng::TableFile LoadTableFile(const std::string& file_name, std::optional<std::string_view> content);
[[noreturn]] void ThrowDuplicateKey(std::string_view table, const std::string& file_name,
                                    const eng::TableRow& row, int key);
void LogReload(std::string_view table, int count, int reload_count);
void LogLazyLoadFailure(std::string_view table, const std::exception& error);
void LogMissingRow(std::string_view table, int key);
}  // namespace settings_detail

template <class T, class R>
class SettingsTable : public ISettingsTable {
 public:
  using Row = R;

  // Completed loads of this table; 0 until the first one.
  static inline int ReloadCount = 0;
  // Run after each completed load, in order.
  static inline std::vector<std::function<void()>> OnReload;

  // The shared instance without loading it (SettingsManager's list).
  static T& Shared() {
    static T instance;
    return instance;
  }

  // The shared instance; loads it first (duplicate keys are an error) while ReloadCount is 0.
  // A failed load answers from the rows read so far and is tried again on the next access (a
  // table that arrives later, with a download or the Config load, is then found); the error is
  // logged once for each different cause.
  static T& GetInstance() {
    T& inst = Shared();
    if (ReloadCount == 0) {
      try {
        inst.ReloadAllInternal(true, std::nullopt);
        lazy_error_.clear();
      } catch (const std::exception& e) {
        if (lazy_error_ != e.what()) {
          lazy_error_ = e.what();
          settings_detail::LogLazyLoadFailure(T::ClassName, e);
        }
      }
    }
    return inst;
  }

  // The row with that key, or nullptr.
  static R* Get(int primary_key) {
    T& inst = GetInstance();
    auto it = inst.rows_.find(primary_key);
    return it == inst.rows_.end() ? nullptr : it->second.get();
  }
  // The same lookup with the current value of an observable integer property.
  template <class P>
    requires requires(const P& p) {
      { p.Value() } -> std::convertible_to<int>;
    }
  static R* Get(const P& property) {
    return Get(static_cast<int>(property.Value()));
  }

  // Every row, in the order keys were first added.
  static std::vector<R*> GetAll() {
    T& inst = GetInstance();
    std::vector<R*> all;
    all.reserve(inst.order_.size());
    for (int key : inst.order_) { all.push_back(inst.rows_.at(key).get()); }
    return all;
  }
  static std::vector<int> GetIds() { return GetInstance().order_; }

  // Walks a snapshot of the rows: MoveNext() then Current().
  class Enumerator {
   public:
    explicit Enumerator(std::vector<R*> rows) : rows_(std::move(rows)) {}
    bool MoveNext() { return ++index_ < rows_.size(); }
    R* Current() const { return index_ < rows_.size() ? rows_[index_] : nullptr; }

   private:
    std::vector<R*> rows_;
    std::size_t index_ = static_cast<std::size_t>(-1);
  };
  static Enumerator GetEnumerator() { return Enumerator(GetAll()); }

  // Row key or, when it is missing, a default row (the error is logged once per table).
  static const R& RequiredRow(int key) {
    if (const R* row = Get(key)) { return *row; }
    if (!missing_row_logged_) {
      missing_row_logged_ = true;
      settings_detail::LogMissingRow(T::ClassName, key);
    }
    static const R fallback;
    return fallback;
  }

  std::string_view Name() const override { return T::ClassName; }
  const std::vector<std::string>& FilePaths() const override { return T::TabFilePaths; }
  int Count() const override { return static_cast<int>(order_.size()); }
  int LoadCount() const override { return ReloadCount; }
  void ReloadAll() override { ReloadAllInternal(false, std::nullopt); }
  void ReloadAllWithString(std::string_view content) override { ReloadAllInternal(false, content); }
  void Clear() override {
    rows_.clear();
    order_.clear();
    ReloadCount = 0;
    OnReload.clear();
    lazy_error_.clear();
    missing_row_logged_ = false;
  }

 protected:
  SettingsTable() = default;

 private:
  // One load: every file (or the given text) in order, rows in file order. A key seen twice in
  // this load throws when strict, else the later row wins in place; keys held from earlier loads
  // are re-read in place, so references held elsewhere see the new values. The map is never
  // cleared. On any error the rows read so far stay and ReloadCount is unchanged.
  void ReloadAllInternal(bool throw_when_duplicate_primary_key,
                         std::optional<std::string_view> custom_content) {
    std::unordered_set<int> seen;
    const std::vector<std::string>& files = T::TabFilePaths;
    const std::size_t file_count = custom_content ? std::min<std::size_t>(files.size(), 1) : files.size();
    for (std::size_t f = 0; f < file_count; ++f) {
      const eng::TableFile file = settings_detail::LoadTableFile(files[f], custom_content);
      file.RequireColumns(R::Columns());
      for (const eng::TableRow& row : file.Rows()) {
        const int key = R::ParsePrimaryKey(row);
        if (!seen.insert(key).second && throw_when_duplicate_primary_key) {
          settings_detail::ThrowDuplicateKey(T::ClassName, files[f], row, key);
        }
        if (auto it = rows_.find(key); it != rows_.end()) {
          it->second->Reload(row);
        } else {
          auto obj = std::make_unique<R>(row);
          order_.push_back(obj->id);
          rows_.emplace(obj->id, std::move(obj));
        }
      }
    }
    for (const auto& callback : std::vector<std::function<void()>>(OnReload)) {
      if (callback) { callback(); }
    }
    ++ReloadCount;
    settings_detail::LogReload(T::ClassName, Count(), ReloadCount);
  }

  static inline std::string lazy_error_;  // the last lazy load failure logged
  static inline bool missing_row_logged_ = false;

  std::unordered_map<int, std::unique_ptr<R>> rows_;
  std::vector<int> order_;
};

}  // namespace game
