// The per-frame pump: runs its callback once a frame on its signal, and not after it is
// stopped, moved from or destroyed; a pump moved into another stops the one it replaces.
#include "engine/core/frame_pump.h"

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace {

class FramePumpTest : public ::testing::Test, public eng::test::EngineFixture {};

TEST_F(FramePumpTest, RunsEachFrameUntilStoppedMovedOrDestroyed) {
  int a = 0;
  int b = 0;
  {
    eng::FramePump pump(engine().onUpdate, [&a] { ++a; });
    Step(3);
    EXPECT_EQ(a, 3);
    eng::FramePump moved = std::move(pump);
    EXPECT_FALSE(pump.running());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    Step(1);
    EXPECT_EQ(a, 4) << "the moved pump runs once, not twice";
    moved = eng::FramePump(engine().onLateUpdate, [&b] { ++b; });
    Step(2);
    EXPECT_EQ(a, 4) << "the replaced callback stopped";
    EXPECT_EQ(b, 2);
    moved.Stop();
    Step(1);
    EXPECT_EQ(b, 2);
    moved = eng::FramePump(engine().onUpdate, [&b] { ++b; });
  }
  Step(2);
  EXPECT_EQ(b, 2) << "destroyed with its scope";
}

}  // namespace
