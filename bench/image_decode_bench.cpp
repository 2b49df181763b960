// A 1024 x 1024 picture (PNG and JPEG) decoded the way the asset loader does it (the decoder's
// buffer handed to the texture asset), beside the decode-and-copy it replaced: the decoder's
// buffer copied into a vector of our own, then freed. Counters per decode: allocations of at
// least the pixel size (the hand-over saves the copy's one; a PNG's inflated rows are one more
// of the decoder's own) and the peak of the large blocks alive at once (64 KiB and more, where
// the decoder's working buffers and the pixels live), in pixel sizes. The decoder allocates
// with malloc, so malloc itself is counted here.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/image_decoder.h"

// glibc's own allocator entry points, under the names glibc gives them.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

// Large blocks alive during a measured window: a fixed table, since the counter may not allocate.
constexpr size_t kLarge = size_t{64} << 10;
constexpr int kSlots = 64;
struct Window {
  bool on = false;
  size_t pixel_bytes = 0;
  void* live[kSlots] = {};
  size_t live_size[kSlots] = {};
  size_t live_bytes = 0;
  size_t peak_bytes = 0;
  long long pixel_size_allocs = 0;
};
Window g_window;

void Track(void* p, size_t size) {
  if (!g_window.on || p == nullptr || size < kLarge) { return; }
  if (size >= g_window.pixel_bytes) { ++g_window.pixel_size_allocs; }
  for (int i = 0; i < kSlots; ++i) {
    if (g_window.live[i] == nullptr) {
      g_window.live[i] = p;
      g_window.live_size[i] = size;
      g_window.live_bytes += size;
      g_window.peak_bytes = std::max(g_window.peak_bytes, g_window.live_bytes);
      return;
    }
  }
}

void Untrack(void* p) {
  if (p == nullptr) { return; }
  for (int i = 0; i < kSlots; ++i) {
    if (g_window.live[i] == p) {
      g_window.live[i] = nullptr;
      g_window.live_bytes -= g_window.live_size[i];
      return;
    }
  }
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
  void* p = __libc_malloc(size);
  Track(p, size);
  return p;
}
void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  Track(p, count * size);
  return p;
}
void* realloc(void* old, size_t size) {
  Untrack(old);
  void* p = __libc_realloc(old, size);
  Track(p, size);
  return p;
}
void free(void* p) {
  Untrack(p);
  __libc_free(p);
}
}

namespace {

constexpr int kSide = 1024;

void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

std::vector<uint8_t> Picture(bool jpeg) {
  std::vector<uint8_t> rgba(static_cast<size_t>(kSide) * kSide * 4);
  for (size_t i = 0; i < rgba.size(); ++i) { rgba[i] = static_cast<uint8_t>((i * 2654435761U) >> 13); }
  std::vector<uint8_t> file;
  if (jpeg) {
    stbi_write_jpg_to_func(Append, &file, kSide, kSide, 4, rgba.data(), 90);
  } else {
    stbi_write_png_to_func(Append, &file, kSide, kSide, 4, rgba.data(), kSide * 4);
  }
  return file;
}

void Measure(benchmark::State& state, bool copy) {
  const std::vector<uint8_t> file = Picture(state.range(0) != 0);
  g_window = {};
  g_window.pixel_bytes = static_cast<size_t>(kSide) * kSide * 4;
  long long decodes = 0;
  for (auto _ : state) {
    g_window.on = true;
    if (copy) {
      int w = 0;
      int h = 0;
      int channels = 0;
      stbi_uc* pixels =
          stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 4);
      std::vector<uint8_t> own(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
      stbi_image_free(pixels);
      auto texture = std::make_shared<eng::TextureAsset>("bench.png", w, h, std::move(own));
      benchmark::DoNotOptimize(texture);
    } else {
      eng::DecodedImage image = eng::DecodeImage(file, "bench.png");
      auto texture = std::make_shared<eng::TextureAsset>("bench.png", image.width, image.height,
                                                         std::move(image.pixels));
      benchmark::DoNotOptimize(texture);
    }
    g_window.on = false;
    ++decodes;
  }
  state.counters["pixel_size_allocs_per_decode"] =
      static_cast<double>(g_window.pixel_size_allocs) / static_cast<double>(std::max(decodes, 1LL));
  state.counters["peak_in_pixel_sizes"] =
      static_cast<double>(g_window.peak_bytes) / static_cast<double>(g_window.pixel_bytes);
}

void BM_DecodeHandedOver(benchmark::State& state) { Measure(state, false); }
void BM_DecodeAndCopyBaseline(benchmark::State& state) { Measure(state, true); }

}  // namespace

// Argument: 0 PNG, 1 JPEG.
BENCHMARK(BM_DecodeHandedOver)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndCopyBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
