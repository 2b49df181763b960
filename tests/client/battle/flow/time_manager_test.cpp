// The battle clock: whole seconds from the start, one UI_TIME_REFRESH a second, stopped by the
// end; a second start restarts it rather than leaving a clock nobody can stop.
#include <vector>

#include "client/battle/flow/time_manager.h"
#include "client/core/msg_args.h"
#include "flow_test_support.h"

namespace {

using game::MsgArgs;
using game::MsgCenter;
using game::TimeManager;
using game::TypeMsgIds;

// Runs the clock on a harness that skips the game's boot, so the constructor prepares the time
// manager itself and records each refresh in ticks_. The tests send battle start and end messages,
// step frames and compare the recorded seconds.
class TimeManagerTest : public testing::Test, public game::test::ClientHarness {
 protected:
  TimeManagerTest()
      : game::test::ClientHarness(game::test::ClientHarnessOptions{.engine = {}, .boot = false}) {
    TimeManager::Inst()->PreInit();
    MsgCenter::A(TypeMsgIds::UI_TIME_REFRESH, this, game::CallbackId::Token(this, 1),
                 [this](int t) { ticks_.push_back(t); });
  }
  ~TimeManagerTest() override {
    // The singletons go first, while the engine they were used with still exists.
    game::SingletonRegistry::DestroyAll();
    ShutdownEngine();
  }
  std::vector<int> ticks_;
};

TEST_F(TimeManagerTest, CountsSecondsFromStartToEnd) {
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_START);
  // At 60 frames a second the third tick is due at frame 180; the extra frame keeps it from
  // hanging on the exact boundary.
  Step(60 * 3 + 1);
  EXPECT_EQ(ticks_, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(TimeManager::Inst()->timeCnt, 3);
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, MsgArgs{false});
  Step(120);
  EXPECT_EQ(ticks_.size(), 3U) << "stopped by the end, whatever the outcome";
}

TEST_F(TimeManagerTest, ASecondStartRestartsTheOneClock) {
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_START);
  Step(90);
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_START);
  // The first 90 frames give one tick, these 121 give 1 and 2. A surviving first clock would add
  // its own tick 30 frames in.
  Step(60 * 2 + 1);
  EXPECT_EQ(ticks_, (std::vector<int>{1, 1, 2})) << "one tick a second, counted from the new start";
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, MsgArgs{true});
  Step(120);
  EXPECT_EQ(ticks_.size(), 3U) << "no clock is left running";
}

}  // namespace
