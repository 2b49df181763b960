// Steady-state notifications and requests allocate nothing: this program's operator new counts
// calls while a test asks it to (it forwards to malloc otherwise unchanged).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "client/core/msg_center.h"
#include "tests/client/core/msg_test_support.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* CountedAlloc(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) { g_allocations.fetch_add(1, std::memory_order_relaxed); }
  if (void* p = std::malloc(n == 0 ? 1 : n)) { return p; }
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return CountedAlloc(n); }
void* operator new[](std::size_t n) { return CountedAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too: the library's temporary buffers use them, and their deletes are ours.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace game {
namespace {

struct Listener {
  long sum = 0;
  void OnValue(int v) { sum += v; }
  void OnPair(int v, bool b) { sum += b ? v : -v; }
  bool Answer(int v) const { return v > 0; }
  // Raises another message from inside a handler: a nested call.
  void Relay(int v) { MsgCenter::N("nested", MsgArgs{v, true}); }
};

class MsgAllocTest : public testing::MsgTest {};

TEST_F(MsgAllocTest, NotifyAndRequestAllocateNothingOnceRegistered) {
  Listener a, b, c;
  MsgCenter::A("value", &a, &a, &Listener::OnValue);
  MsgCenter::A("value", &b, &b, &Listener::OnValue);
  MsgCenter::A("value", &c, &c, &Listener::Relay);
  MsgCenter::A("nested", &a, &a, &Listener::OnPair);
  MsgCenter::AG("ask", &a, &a, &Listener::Answer);
  MsgCenter::N("value", MsgArgs{1});  // warm-up

  g_counting = true;
  int* volatile probe = new int(0);  // the counter itself works
  delete probe;
  g_counting = false;
  ASSERT_EQ(g_allocations.load(), 1);

  g_allocations = 0;
  g_counting = true;
  bool answered = true;
  for (int i = 0; i < 100; ++i) {
    MsgCenter::N("value", MsgArgs{i});
    MsgCenter::N("nobody");
    answered = answered && MsgCenter::G<bool>("ask", MsgArgs{i + 1});
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_TRUE(answered);
  EXPECT_GT(a.sum, 0);
}

}  // namespace
}  // namespace game
