// Enemy action lists and timing: the list built from a row (times per kind in order, short
// arrays, moves without end points), the next-action rule, the scripted timeline on the
// physics step, and the reload that resumes an attack with its count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_settings/enemy_settings.h"
#include "client/battle/enemies/enemy_action_dict.h"
#include "client/core/const.h"
#include "tests/client/battle/enemies/enemies_test_support.h"

namespace {

using enemies_test::BattleTest;
using enemies_test::EnemyRow;
using enemies_test::LoadTable;
using game::AllNpcState;
using game::EnemyActionDict;

// Checks enemy scripts at two levels. The list tests build an EnemyActionDict straight from a
// hand-made row and read back its entries, logs and next-action choice. The stage tests load a
// one-row enemy table, spawn that enemy and step frames while watching its controller's state and
// action clock. The table must be loaded before the spawn, which takes its record from it.
class EnemyActionsTest : public BattleTest {};

// [SECTION] the list

struct ListCase {
  const char* name;
  // Kinds as the script numbers them: 1 attack, 2 move, 3 down, 4 idle.
  std::vector<int> actions;
  // Each kind uses up its own array, in the order its actions appear: with actions 4,1,4 and idle
  // times 2,3 the first idle lasts 2 and the second 3, whatever the attack between them takes.
  std::vector<float> atk, down, idle, move;
  std::vector<std::string> move_end;
  std::vector<int> want_types;
  // Runs parallel to want_types, so an action that is skipped has no entry in either.
  std::vector<float> want_times;
  std::vector<const char*> want_logs;
};

TEST_F(EnemyActionsTest, ListTakesEachKindsTimesInOrderAndLogsWhatTheRowLacks) {
  const std::vector<ListCase> cases = {
      {"times per kind", {4, 1, 4}, {5}, {}, {2, 3}, {}, {}, {4, 1, 4}, {2, 5, 3}, {}},
      {"short arrays give 0",
       {1, 3, 1},
       {3},
       {},
       {},
       {},
       {},
       {1, 3, 1},
       {3, 0, 0},
       {"downIdx err", "atkIdx err"}},
      {"move without end point skipped",
       {2, 1, 2},
       {4},
       {},
       {},
       {1, 2},
       {"2#6"},
       {2, 1},
       {1, 4},
       {"enemy.k row 900: move 1 has no end point"}},
      {"end point that is no position",
       {2, 4},
       {},
       {},
       {1},
       {1},
       {"two#6"},
       {4},
       {1},
       {"enemy.k row 900: move_endPosArr[0] 'two#6' is not a position"}},
      {"unknown kind kept without time", {7}, {}, {}, {}, {}, {}, {7}, {0}, {}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, text logged by an earlier case could satisfy this one's want_logs.
    ClearLog();
    AppSettings::EnemySetting row;
    row.id = 900;
    row.action_arr = c.actions;
    row.atk_time = c.atk;
    row.down_time = c.down;
    row.idle_time = c.idle;
    row.move_time = c.move;
    row.move_endPosArr = c.move_end;
    const EnemyActionDict dict(3, &row);
    ASSERT_EQ(dict.actionInfoDict.size(), c.want_types.size());
    for (size_t k = 0; k < c.want_types.size(); ++k) {
      const game::ActionInfo& info = dict.actionInfoDict.at(static_cast<int>(k));
      // Indices stay contiguous when an action is dropped: for actions 2,1,2 with one end point,
      // the attack is entry 1 and the second move leaves no gap.
      EXPECT_EQ(info.curActionIdx, static_cast<int>(k));
      EXPECT_EQ(info.curActionType, c.want_types[k]) << k;
      EXPECT_FLOAT_EQ(info.actionData->keep_time, c.want_times[k]) << k;
      // The flag belongs to the last entry kept, not the last one written in the row; a dropped
      // final move hands it to the action before it.
      EXPECT_EQ(info.isLastOne, k + 1 == c.want_types.size()) << k;
    }
    for (const char* text : c.want_logs) { EXPECT_TRUE(LogContains(text)) << text; }
  }
}

TEST_F(EnemyActionsTest, MoveEndPointsAreSceneLocalAtTheEnemiesHeight) {
  AppSettings::EnemySetting row;
  row.action_arr = {2, 2};
  row.move_time = {1, 1};
  row.move_endPosArr = {"2#6", "4.5#10"};
  const EnemyActionDict dict(1, &row);
  // The text holds x and z only; the height -0.04 is filled in when the list is built.
  EXPECT_EQ(dict.actionInfoDict.at(0).actionData->move_endPos, glm::vec3(2.0F, -0.04F, 6.0F));
  EXPECT_EQ(dict.actionInfoDict.at(1).actionData->move_endPos, glm::vec3(4.5F, -0.04F, 10.0F));
}

TEST_F(EnemyActionsTest, NextActionWrapsWhenLoopingAndRepeatsTheLastOtherwise) {
  AppSettings::EnemySetting row;
  row.action_arr = {1, 4, 3};
  row.atk_time = {1};
  row.idle_time = {1};
  row.down_time = {1};
  for (const int loop : {0, 1}) {
    SCOPED_TRACE(loop);
    row.is_action_loop = loop;
    EnemyActionDict dict(1, &row);
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
      // GetNextActionInfo is const and cannot advance the list itself, so the caller stores the
      // result as current. With nothing current yet, the first call gives entry 0.
      dict.curActionInfo = dict.GetNextActionInfo();
      order.push_back(dict.curActionInfo->curActionIdx);
    }
    EXPECT_EQ(order, loop != 0 ? (std::vector<int>{0, 1, 2, 0, 1}) : (std::vector<int>{0, 1, 2, 2, 2}));
  }
  // A missing row gives an empty list, whose next action is null rather than an error.
  const EnemyActionDict empty(1, nullptr);
  EXPECT_EQ(empty.GetNextActionInfo(), nullptr);
}

// [SECTION] on the stage

// The state the enemy is in, frame by frame, as runs of (state, frames).
std::vector<std::pair<AllNpcState, int>> Runs(BattleTest& t, game::EnemyStateController* c, int frames) {
  std::vector<std::pair<AllNpcState, int>> runs;
  for (int i = 0; i < frames; ++i) {
    // Steps before reading, so the state at the time of the call is not counted and the run
    // lengths add up to frames.
    t.Step(1);
    if (runs.empty() || runs.back().first != c->curState) {
      runs.emplace_back(c->curState, 1);
    } else {
      ++runs.back().second;
    }
  }
  return runs;
}

TEST_F(EnemyActionsTest, ScriptRunsIdleAttackIdleForTheirTimesThenRepeatsItsLastAction) {
  LoadTable<AppSettings::EnemySettings>(enemies_test::kEnemyHead,
                                        EnemyRow(900, 60, "4,1,4", 0, "5", "", "2,3"));
  StartPlayer();
  game::EnemyVo* vo = Spawn(900, {5.5F, -0.04F, 10.0F});
  game::EnemyStateController* c = Controller(vo);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->curState, AllNpcState::EnemyNone);
  // Two frames to start, 2 s of idle and 5 s of attack at 60 frames a second, then 10 frames to be
  // well inside the last idle.
  const auto runs = Runs(*this, c, 2 + 120 + 300 + 10);
  ASSERT_GE(runs.size(), 4U);
  EXPECT_EQ(runs[0].first, AllNpcState::EnemyNone);
  EXPECT_LE(runs[0].second, 3) << "the first action two frames after the model";
  EXPECT_EQ(runs[1].first, AllNpcState::EnemyIdle);
  EXPECT_NEAR(runs[1].second, 120, 1);
  EXPECT_EQ(runs[2].first, AllNpcState::EnemyAttack);
  EXPECT_NEAR(runs[2].second, 300, 1);
  EXPECT_EQ(runs[3].first, AllNpcState::EnemyIdle);
  // Idle 3 s, then the same idle again: the count restarts, the list stays on its last entry.
  Step(180 - runs[3].second - 5);
  // Five frames short of the 3 s, the clock reads about 175 / 60 = 2.92. Ten more frames cross the
  // end and leave about 0.08 on the restarted clock, hence the two bounds.
  EXPECT_GT(c->curStateHasKeepTime, 2.8F);
  Step(10);
  EXPECT_EQ(c->curState, AllNpcState::EnemyIdle);
  EXPECT_LT(c->curStateHasKeepTime, 0.2F);
  EXPECT_EQ(c->actionDictController->GetCurActionInfo()->curActionIdx, 2);
}

// The script idles 0.5 s and then moves for 1 s, without looping. Its only end point therefore
// serves the repeated move too, which must neither jump back to the spawn point nor drift.
TEST_F(EnemyActionsTest, MoveWalksToItsEndPointFacingItAndARepeatedMoveStaysThere) {
  LoadTable<AppSettings::EnemySettings>(enemies_test::kEnemyHead,
                                        EnemyRow(900, 60, "4,2", 0, "", "", "0.5", "1", "2#6"));
  game::EnemyVo* vo = Spawn(900, {5.5F, -0.04F, 10.0F});
  game::EnemyStateController* c = Controller(vo);
  eng::Transform& t = vo->GetSelfGo()->transform();
  ASSERT_TRUE(RunUntil([&] { return c->curState == AllNpcState::EnemyMove; }, 40));
  const glm::vec3 end{2.0F, -0.04F, 6.0F};
  // The models face their +x: it points along the walk on the ground plane.
  const glm::vec3 walk = glm::normalize(end - t.localPosition());
  EXPECT_GT(glm::dot(glm::normalize(t.right()), walk), 0.999F);
  Step(30);
  // Thirty frames are half of the 1 s move, so the enemy must have left its start but not yet
  // arrived. This rules out a jump straight to the end point.
  const float half = glm::distance(t.localPosition(), end);
  EXPECT_GT(half, 0.2F);
  EXPECT_LT(half, glm::distance(glm::vec3(5.5F, -0.04F, 10.0F), end));
  ASSERT_TRUE(RunUntil([&] { return glm::distance(t.localPosition(), end) < 1e-3F; }, 40));
  // Two seconds cover about two more runs of the 1 s move.
  Step(120);  // the move repeats from where it stands
  EXPECT_EQ(c->curState, AllNpcState::EnemyMove);
  EXPECT_LT(glm::distance(t.localPosition(), end), 1e-3F);
}

TEST_F(EnemyActionsTest, PauseHoldsTheActionClock) {
  LoadTable<AppSettings::EnemySettings>(enemies_test::kEnemyHead, EnemyRow(900, 60, "4,3", 1, "", "1", "1"));
  game::EnemyStateController* c = Controller(Spawn(900, {5.5F, -0.04F, 10.0F}));
  ASSERT_TRUE(RunUntil([&] { return c->curState == AllNpcState::EnemyIdle; }, 5));
  Step(30);
  // About half of the 1 s idle is used up here, so the pause starts in the middle of an action.
  const float before = c->curStateHasKeepTime;
  game::Const::SetPauseReason(game::PauseReason::Menu, true);
  Step(120);
  // Lifted before the clock is read; no frame runs in between, so the value is still the one held
  // during the pause.
  game::Const::SetPauseReason(game::PauseReason::Menu, false);
  EXPECT_FLOAT_EQ(c->curStateHasKeepTime, before);
  EXPECT_EQ(c->curState, AllNpcState::EnemyIdle);
}

TEST_F(EnemyActionsTest, EmptyMagazineReloadsForTheClipAndResumesTheAttackWithItsCount) {
  // Pistol of two rounds every 0.5 s: shots at 0 and 0.5 s, the empty magazine noticed at 1 s.
  LoadTable<AppSettings::WeaponSettings>(enemies_test::kWeaponHead,
                                         "1\tweapon_rifle\t1\t0.25\t30\tmuzzle\t1\t0#0#0\t0\n"
                                         "2\tweapon_pistol\t2\t0.5\t2\tmuzzle\t1\t0#0#0\t0\n");
  // A 20 s attack outlasts both shots and the reload, so the script's own timing cannot end it
  // during the test.
  LoadTable<AppSettings::EnemySettings>(enemies_test::kEnemyHead, EnemyRow(900, 60, "1", 0, "20", "", ""));
  StartPlayer();
  game::EnemyVo* vo = Spawn(900, {5.5F, -0.04F, 10.0F});
  game::EnemyStateController* c = Controller(vo);
  ASSERT_TRUE(RunUntil([&] { return c->curState == AllNpcState::EnemyAttack; }, 5));
  // The first round leaves as the attack begins: 2 becomes 1 before any cooldown has passed.
  EXPECT_EQ(vo->bulletCnt, 1);
  ASSERT_TRUE(RunUntil([&] { return c->IsChangeBullet(); }, 70));
  EXPECT_EQ(vo->bulletCnt, 0);
  // Taken as the reload starts, this is the value the resumed attack must carry on from.
  const float count = c->curStateHasKeepTime;
  EXPECT_NEAR(count, 1.0F, 0.05F);
  Step(60);
  EXPECT_TRUE(c->IsChangeBullet()) << "the reload lasts the 1.5 s clip";
  EXPECT_FLOAT_EQ(c->curStateHasKeepTime, count) << "reloading does not count toward the attack";
  // 60 of the clip's 90 frames are gone, so about 30 remain and 35 leaves a little slack.
  ASSERT_TRUE(RunUntil([&] { return c->curState == AllNpcState::EnemyAttack; }, 35));
  EXPECT_EQ(vo->bulletCnt, 1) << "refilled, and the resumed attack fires at once";
  EXPECT_LT(c->curStateHasKeepTime - count, 0.05F) << "the attack's count continues";
  // The reload is no list entry: the same action is still current after it.
  EXPECT_EQ(c->actionDictController->GetCurActionInfo()->curActionIdx, 0);
}

}  // namespace
