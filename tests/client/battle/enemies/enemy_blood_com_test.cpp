// The enemy health bar: its progress from the health left, its place over the model's
// "bloodPos" child, the hide timer restarted by every hit (whole seconds of
// enemy_blood_showTime; below one second the bar goes in the call that shows it), and the
// battle's widget disposal.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app_settings/global_settings.h"
#include "client/battle/actor/follow_point.h"
#include "client/battle/enemies/enemy_blood_com.h"
#include "client/ui/binders/common_binder.h"
#include "engine/platform/paths.h"
#include "engine/ui/ui_config.h"
#include "engine/ui/ui_object_factory.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_progress_bar.h"
#include "tests/client/battle/enemies/enemies_test_support.h"

namespace {

using enemies_test::BattleTest;
using enemies_test::EnemyRow;
using enemies_test::LoadTable;

// Drives one health bar against a spawned enemy by setting its health, calling RefreshUI and
// stepping frames. SetUp loads the widget package through ReadBytes and registers the widget
// classes before a bar is made, and each test sets the show time before its first refresh. The
// tests then follow the bar until its timer or the battle's disposal message takes it down.
std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) { return std::nullopt; }
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// These are static calls on state shared between tests, so the reset runs both before the package
// is added and after the test ends.
void ResetToolkit() {
  eng::ui::UIPackage::RemoveAllPackages();
  eng::ui::UIObjectFactory::Clear();
  eng::ui::UIConfig::Reset();
}

class EnemyBloodComTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    ResetToolkit();
    const std::string wdg = (eng::Paths::ContentPath() / "Wdg/Common_wdg.bytes").string();
    ASSERT_NE(eng::ui::UIPackage::AddPackageFromFile(wdg, ReadBytes), nullptr)
        << eng::ui::UIPackage::LastError();
    // Must follow ResetToolkit, which clears the object factory these classes are registered in.
    game::CommonBinder::BindAll();
    // 60 health gives round percentages, and a looping 100 s idle keeps the enemy standing still
    // under its bar.
    LoadTable<AppSettings::EnemySettings>(enemies_test::kEnemyHead, EnemyRow(900, 60, "4", 1, "", "", "100"));
  }
  void TearDown() override {
    BattleTest::TearDown();
    ResetToolkit();
  }
  static void ShowTime(const std::string& seconds) {
    LoadTable<AppSettings::GlobalSettings>(
        "id\tshoot_ui_hide_time\tenemy_blood_showTime\tplay_hit_empty_effect_"
        "prefab\tplayerEffectDelayShowTime\t"
        "gold_prefab_name\nint\tfloat\tfloat\tstring\tfloat\tstring\n",
        "1\t1.5\t" + seconds + "\thitEmpty\t80\tgold_coin\n");
  }
};

TEST_F(EnemyBloodComTest, BarShowsTheHealthLeftOverTheHeadAndStaysWhileHitsComeFasterThanItsTime) {
  ShowTime("2.7");  // whole seconds: 2 s
  game::EnemyVo* vo = Spawn(900, {5.5F, -0.04F, 10.0F});
  game::EnemyBloodCom bar;
  ASSERT_NE(bar.GetCom(), nullptr);
  vo->curHp = 45;
  bar.RefreshUI(vo);
  EXPECT_FALSE(bar.isDispose);
  EXPECT_TRUE(bar.GetCom()->visible());
  // 45 of 60 health is 75 percent; the later 30 of 60 is 50.
  EXPECT_DOUBLE_EQ(bar.GetCom()->b_prg_blood->value(), 75.0);
  const glm::vec3 anchor = vo->GetSelfGo()->transform().Find("bloodPos")->position();
  const auto point = game::FollowPoint::UiPointOf(anchor, bar.GetCom()->parent());
  ASSERT_TRUE(point.has_value());
  EXPECT_FLOAT_EQ(bar.GetCom()->x(), point->x);
  EXPECT_FLOAT_EQ(bar.GetCom()->y(), point->y);

  Step(90);  // 1.5 s: hit again, the hide restarts
  vo->curHp = 30;
  bar.RefreshUI(vo);
  EXPECT_DOUBLE_EQ(bar.GetCom()->b_prg_blood->value(), 50.0);
  // Now 180 frames after the first hit: a timer that was not restarted would have hidden the bar
  // at frame 120.
  Step(90);
  EXPECT_FALSE(bar.isDispose) << "2 s after the first hit, 1.5 s after the second";
  // The second hit's 2 s are 120 frames, 90 of them gone, so the bar goes about 30 frames from
  // here.
  ASSERT_TRUE(RunUntil([&] { return bar.isDispose; }, 40));
  EXPECT_FALSE(bar.GetCom()->visible());
}

TEST_F(EnemyBloodComTest, ShowTimeBelowOneSecondDisposesTheBarInTheCallThatShowsIt) {
  ShowTime("0.9");
  game::EnemyVo* vo = Spawn(900, {5.5F, -0.04F, 10.0F});
  game::EnemyBloodCom bar;
  bar.RefreshUI(vo);
  // 0.9 s counts as 0 whole seconds, so the bar is already gone with no frame stepped.
  EXPECT_TRUE(bar.isDispose);
  EXPECT_FALSE(bar.GetCom()->visible());
}

TEST_F(EnemyBloodComTest, BattleWidgetDisposalTakesTheBarDownOnce) {
  ShowTime("3");
  game::EnemyVo* vo = Spawn(900, {5.5F, -0.04F, 10.0F});
  game::EnemyBloodCom bar;
  bar.RefreshUI(vo);
  game::MsgCenter::N(game::TypeMsgIds::GAME_BATTLE_DISPOSE);
  EXPECT_TRUE(bar.isDispose);
  // Disposal also lets go of the enemy, though the enemy itself was not removed by the test.
  EXPECT_FALSE(bar.target.IsAlive());
  EXPECT_EQ(game::MsgCenter::Inst()->ObserverCount(game::TypeMsgIds::GAME_BATTLE_DISPOSE, &bar), 0U)
      << "the bar's observer went with it";
  // A disposed bar is not spent: the next refresh takes the target again and clears the flag, so
  // one object can serve several showings.
  bar.RefreshUI(vo);  // reused: it follows again
  EXPECT_FALSE(bar.isDispose);
  EXPECT_TRUE(bar.target.IsAlive());
}

}  // namespace
