// Pixel bytes held where they were made: the image decoder's own buffer, handed over as it is
// (no copy, freed by the decoder's free function), or a vector made in code. Never changed once
// made; copies share the memory, so an image, its texture asset and its render texture hold one
// buffer between them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace eng {

class PixelBuffer {
 public:
  using FreeFunction = void (*)(void*);
  using value_type = uint8_t;
  using const_iterator = const uint8_t*;
  using iterator = const_iterator;

  PixelBuffer() = default;
  // Pixels made in code; the vector's storage is kept, not copied.
  PixelBuffer(std::vector<uint8_t> bytes)  // NOLINT(google-explicit-constructor): pixels read like a vector
      : PixelBuffer(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))) {}
  // Shares a vector someone else holds.
  explicit PixelBuffer(std::shared_ptr<const std::vector<uint8_t>> bytes)
      : data_(bytes ? bytes->data() : nullptr), size_(bytes ? bytes->size() : 0), owner_(std::move(bytes)) {}
  // Takes over size bytes at data, which free_fn releases when the last copy goes. A null data
  // gives an empty buffer (and free_fn is not called).
  static PixelBuffer Adopt(uint8_t* data, size_t size, FreeFunction free_fn) {
    PixelBuffer out;
    if (data == nullptr) { return out; }
    out.owner_ = std::shared_ptr<uint8_t>(data, free_fn);
    out.data_ = data;
    out.size_ = size;
    return out;
  }

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  uint8_t operator[](size_t i) const { return data_[i]; }
  uint8_t at(size_t i) const {
    if (i >= size_) { throw std::out_of_range("pixel byte outside the buffer"); }
    return data_[i];
  }
  std::span<const uint8_t> span() const { return {data_, size_}; }

  bool operator==(const std::vector<uint8_t>& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  std::shared_ptr<const void> owner_;
};

}  // namespace eng
