// List, dictionary and array conveniences. "None" results are empty optionals. Random picks
// use the engine's seeded generator when an engine is running, so battles replay.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"

namespace game {

namespace detail {
// An index in [0, count); count > 0.
inline int RandomIndex(int count) {
  // A running engine's generator is shared state, so every pick made here advances it and an extra
  // or dropped pick shifts the results of the later ones.
  if (auto* engine = eng::Engine::Current()) { return engine->random().Range(0, count); }
  // The fixed seed and static lifetime mean that, with no engine, callers share one sequence that
  // starts the same in each run of the program.
  static std::mt19937 fallback(1);
  // The distribution includes both of its bounds, hence count - 1: a count of 3 yields 0, 1 or 2.
  // A count of 0 would give an inverted range, which is why callers test for an empty list first.
  return std::uniform_int_distribution<int>(0, count - 1)(fallback);
}
}  // namespace detail

// Templates over std::vector. Those that take the list by non-const reference change it in place;
// the others read it and hand back copies, so a result stays valid when the list changes later.
class ListExtends {
 public:
  template <class T>
  static std::vector<T> CloneShallow(const std::vector<T>& list) {
    return list;
  }
  template <class T>
  static std::optional<T> Pop(std::vector<T>& list) {
    // back() on an empty vector is undefined, so the empty case has to leave before it.
    if (list.empty()) { return std::nullopt; }
    // The value is moved out before pop_back destroys its slot.
    T item = std::move(list.back());
    list.pop_back();
    return item;
  }
  template <class T>
  static std::optional<T> Shift(std::vector<T>& list) {
    if (list.empty()) { return std::nullopt; }
    T item = std::move(list.front());
    // Erasing the front moves the remaining elements down one place, so the cost grows with the
    // list's length, unlike Pop.
    list.erase(list.begin());
    return item;
  }
  template <class T>
  static void UnShift(std::vector<T>& list, T item) {
    list.insert(list.begin(), std::move(item));
  }
  template <class T>
  static std::optional<T> RandomGet(const std::vector<T>& list) {
    if (list.empty()) { return std::nullopt; }
    return list[static_cast<std::size_t>(detail::RandomIndex(static_cast<int>(list.size())))];
  }
  // Up to count distinct picks, without replacement; the list is unchanged.
  template <class T>
  static std::vector<T> RandomGet(const std::vector<T>& list, int count) {
    // Picks are taken out of a copy, so the whole list is copied even when count is small.
    std::vector<T> pool = list;
    std::vector<T> out;
    // A zero or negative count gives an empty result. A count above the size stops when the pool
    // runs dry: 3 elements and a count of 5 give all 3, in random order.
    while (count-- > 0 && !pool.empty()) {
      const int index = detail::RandomIndex(static_cast<int>(pool.size()));
      out.push_back(std::move(pool[static_cast<std::size_t>(index)]));
      // Removing the picked slot prevents the same position from being drawn twice. Equal values
      // at different positions can still both be picked.
      pool.erase(pool.begin() + index);
    }
    return out;
  }
  template <class T>
  static std::optional<T> RandomPopGet(std::vector<T>& list) {
    if (list.empty()) { return std::nullopt; }
    const int index = detail::RandomIndex(static_cast<int>(list.size()));
    T item = std::move(list[static_cast<std::size_t>(index)]);
    // The element was moved from, so its slot must go; erase keeps the order of the others.
    list.erase(list.begin() + index);
    return item;
  }
  template <class T, class F>
  static int FindIndex(const std::vector<T>& arr, F&& find_fun) {
    for (size_t i = 0; i < arr.size(); ++i) {
      // The first match wins, and its index is what FindOne relies on; -1 marks no match.
      if (find_fun(arr[i])) { return static_cast<int>(i); }
    }
    return -1;
  }
  template <class T, class F>
  static std::optional<T> FindOne(const std::vector<T>& arr, F&& find_fun) {
    const int index = FindIndex(arr, std::forward<F>(find_fun));
    if (index < 0) { return std::nullopt; }
    return arr[static_cast<std::size_t>(index)];
  }
  template <class T, class F>
  static void ForEachIndex(const std::vector<T>& arr, F&& fun) {
    for (size_t i = 0; i < arr.size(); ++i) { fun(static_cast<int>(i), arr[i]); }
  }
  template <class T, class F>
  static auto Map(const std::vector<T>& arr, F&& fun) {
    // The call inside decltype is not evaluated, so front() is harmless on an empty list. Decay
    // drops references and const, so a function returning const T& still yields a vector of
    // values.
    std::vector<std::decay_t<decltype(fun(arr.front()))>> out;
    out.reserve(arr.size());
    for (const T& item : arr) { out.push_back(fun(item)); }
    return out;
  }
};

class DictionaryExtends {
 public:
  template <class Map>
  static auto ToKeyList(const Map& dict) {
    // The order is the map's own iteration order: ascending keys for std::map, unspecified for
    // std::unordered_map. For the same unchanged map, entry i here belongs to entry i of
    // ToValueList.
    std::vector<typename Map::key_type> out;
    out.reserve(dict.size());
    for (const auto& [key, value] : dict) { out.push_back(key); }
    return out;
  }
  template <class Map>
  static auto ToValueList(const Map& dict) {
    std::vector<typename Map::mapped_type> out;
    out.reserve(dict.size());
    for (const auto& [key, value] : dict) { out.push_back(value); }
    return out;
  }
  template <class Map>
  static auto ToKeyArray(const Map& dict) {
    return ToKeyList(dict);
  }
  template <class Map>
  static auto ToValueArray(const Map& dict) {
    return ToValueList(dict);
  }
};

class ArrayUtils {
 public:
  // The result has the width of the elements, so a 32-bit sum can wrap where the 64-bit overload
  // would not.
  static int32_t SumArray(const std::vector<int32_t>& source) { return Sum(source); }
  static int64_t SumArray(const std::vector<int64_t>& source) { return Sum(source); }
  static float SumArray(const std::vector<float>& source) { return Sum(source); }

 private:
  // Integers wrap on overflow, as the element type's arithmetic would, without undefined behaviour.
  template <class T>
  static T Sum(const std::vector<T>& source) {
    if constexpr (std::is_integral_v<T>) {
      std::make_unsigned_t<T> total = 0;
      // Unsigned addition is defined modulo the type's range. For int32_t, 2147483647 + 1 becomes
      // 2147483648 and converts back to -2147483648; -1 enters as 4294967295, and adding 3 gives
      // 2.
      for (T v : source) { total += static_cast<std::make_unsigned_t<T>>(v); }
      return static_cast<T>(total);
    } else {
      T total{};
      // Floats are added in list order, so rounding can depend on that order; an empty list gives
      // 0.
      for (T v : source) { total += v; }
      return total;
    }
  }
};

}  // namespace game
