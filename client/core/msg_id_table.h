// The message center's map from message id to its observer list: open addressing with linear
// probing over a power-of-two table, looked up by string_view without building a string.
// A list's address stays valid until its id is erased. Ids are mostly the same few constants
// raised again and again, so a small cache keyed by the text's address answers those without
// hashing (the text is still compared, so a reused address never finds the wrong id).
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

template <class List>
class MsgIdTable {
 public:
  struct Entry {
    std::string id;
    List list;
  };

  explicit MsgIdTable(std::size_t room = 0) { reserve(room); }

  // Room for n ids without growing (the table stays at most half full).
  void reserve(std::size_t n) {
    std::size_t cap = 16;
    while (cap < n * 2) { cap *= 2; }
    if (cap > slots_.size()) { Rehash(cap); }
  }
  std::size_t size() const { return size_; }

  List* Find(std::string_view id) {
    Recent& recent = recent_[RecentIndex(id)];
    if (recent.data == id.data() && recent.entry != nullptr && SameText(recent.entry->id, id)) {
      return &recent.entry->list;
    }
    const std::size_t i = FindSlot(id, Hash(id));
    if (i == kNone) { return nullptr; }
    recent = Recent{id.data(), slots_[i].entry.get()};
    return &slots_[i].entry->list;
  }
  // The table is never a const object; a const lookup refreshes the cache of recent finds.
  const List* Find(std::string_view id) const { return const_cast<MsgIdTable*>(this)->Find(id); }

  List& FindOrAdd(std::string_view id) {
    const std::uint64_t h = Hash(id);
    const std::size_t found = FindSlot(id, h);
    if (found != kNone) { return slots_[found].entry->list; }
    if ((size_ + 1) * 2 > slots_.size()) { Rehash(slots_.size() * 2); }
    std::size_t i = h & Mask();
    while (slots_[i].entry) { i = (i + 1) & Mask(); }
    slots_[i].hash = h;
    slots_[i].entry = std::make_unique<Entry>(Entry{std::string(id), List{}});
    ++size_;
    return slots_[i].entry->list;
  }

  void Erase(std::string_view id) {
    std::size_t i = FindSlot(id, Hash(id));
    if (i == kNone) { return; }
    for (Recent& r : recent_) {
      if (r.entry == slots_[i].entry.get()) { r = Recent{}; }
    }
    slots_[i] = Slot{};
    --size_;
    // Backward-shift the rest of the probe run so lookups need no tombstones.
    std::size_t j = i;
    for (;;) {
      j = (j + 1) & Mask();
      if (!slots_[j].entry) { break; }
      const std::size_t home = slots_[j].hash & Mask();
      // Move j into the hole when its home is not within (i, j] (cyclically).
      const bool stays = (i <= j) ? (home > i && home <= j) : (home > i || home <= j);
      if (!stays) {
        slots_[i] = std::move(slots_[j]);
        slots_[j] = Slot{};
        i = j;
      }
    }
  }

  template <class F>
  void ForEach(F&& f) const {
    for (const Slot& s : slots_) {
      if (s.entry) { f(s.entry->id, s.entry->list); }
    }
  }

  // 64-bit mix over 8-byte chunks; ids are short. The last chunk of an id of 8 bytes or more
  // is its last 8 bytes (overlapping the one before), read at once instead of byte by byte.
  static std::uint64_t Hash(std::string_view s) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (s.size() * 0x100000001B3ull);
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t k = 0;
    if (n >= 8) {
      for (; n > 8; p += 8, n -= 8) {
        std::memcpy(&k, p, 8);
        h = (h ^ k) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
      }
      std::memcpy(&k, p + n - 8, 8);
    } else {
      for (std::size_t b = 0; b < n; ++b) {
        k |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[b])) << (8 * b);
      }
    }
    h = (h ^ k) * 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 29;
    return h;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Slot {
    std::uint64_t hash = 0;
    std::unique_ptr<Entry> entry;
  };

  std::size_t Mask() const { return slots_.size() - 1; }

  // Entries found lately, by the address of the text they were found with.
  struct Recent {
    const char* data = nullptr;
    Entry* entry = nullptr;
  };
  static constexpr std::size_t kRecent = 16;
  static std::size_t RecentIndex(std::string_view id) {
    const auto a = reinterpret_cast<std::uintptr_t>(id.data());
    return ((a >> 3) ^ (a >> 9)) & (kRecent - 1);
  }

  // Equal hashes almost always mean equal ids; compare inline in 8-byte steps.
  static bool SameText(const std::string& a, std::string_view b) {
    if (a.size() != b.size()) { return false; }
    const char* p = a.data();
    const char* q = b.data();
    std::size_t n = b.size();
    for (; n >= 8; n -= 8, p += 8, q += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, p, 8);
      std::memcpy(&y, q, 8);
      if (x != y) { return false; }
    }
    for (; n > 0; --n, ++p, ++q) {
      if (*p != *q) { return false; }
    }
    return true;
  }

  std::size_t FindSlot(std::string_view id, std::uint64_t h) const {
    if (slots_.empty()) { return kNone; }
    for (std::size_t i = h & Mask();; i = (i + 1) & Mask()) {
      const Slot& s = slots_[i];
      if (!s.entry) { return kNone; }
      if (s.hash == h && SameText(s.entry->id, id)) { return i; }
    }
  }

  void Rehash(std::size_t cap) {
    std::vector<Slot> old = std::move(slots_);
    slots_.clear();
    slots_.resize(cap);
    for (Slot& s : old) {
      if (!s.entry) { continue; }
      std::size_t i = s.hash & Mask();
      while (slots_[i].entry) { i = (i + 1) & Mask(); }
      slots_[i] = std::move(s);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  Recent recent_[kRecent];  // a cache: const lookups refresh it too
};

}  // namespace game
