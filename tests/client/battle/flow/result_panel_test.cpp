// The result popups: each shows its own page of the shared component; a win advances the
// stored stage once, and both "next" buttons start the stage after the one that was played
// (the first after the last), so a win never skips a stage; "back" leaves for the lobby.
#include <memory>
#include <string>
#include <vector>

#include "app_settings/stage_settings.h"
#include "client/battle/flow/time_manager.h"
#include "client/core/msg_args.h"
#include "client/player/save_file.h"
#include "client/ui/battle/panel_battle_result_fail.h"
#include "client/ui/battle/panel_battle_result_succ.h"
#include "client/ui/global_helper.h"
#include "engine/ui/ui_root.h"
#include "flow_test_support.h"

namespace {

using game::MsgCenter;
using game::PanelBattleResult;
using game::TypeMsgIds;

class ResultPanelTest : public flow_test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    if (HasFatalFailure()) { return; }
    ids_ = AppSettings::StageSettings::GetIds();
    ASSERT_GE(ids_.size(), 2U) << "the shipped stage table";
    MsgCenter::A(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE, this, game::CallbackId::Token(this, 1),
                 [this] { log_.push_back("battle"); });
    MsgCenter::A(TypeMsgIds::UI_CHANGE_SCENE_TO_MAIN, this, game::CallbackId::Token(this, 2),
                 [this] { log_.push_back("main"); });
    MsgCenter::A(TypeMsgIds::GAME_BATTLE_DISPOSE, this, game::CallbackId::Token(this, 3),
                 [this] { log_.push_back("dispose"); });
  }

  int StoredStage() { return Player().levelInfo.Value()->settingId; }

  // A battle of stage_id ended with the outcome; the panel has finished opening.
  template <class Panel>
  Panel& EndBattleOf(int stage_id, bool win) {
    LoadStage(stage_id);
    View().Show();  // the HUD opens the result panel on the announced outcome
    EXPECT_EQ(game::BattleEnd::PlayedStageId(), stage_id);
    EXPECT_TRUE(game::BattleEnd::End(win));
    Step(40);
    auto* popup = game::PopupManager::Inst()->GetInstance(game::PopupClass::Of<Panel>());
    EXPECT_NE(popup, nullptr);
    return *dynamic_cast<Panel*>(popup);
  }

  void Tap(const eng::ui::UIObject& obj) {
    const eng::ui::Vec2 mid = obj.LocalToRoot({obj.width() * 0.5F, obj.height() * 0.5F});
    const eng::ui::Vec2 screen = eng::ui::UIRoot::Inst().RootToScreen(mid);
    TouchDown(screen.x, screen.y);
    Step(1);
    TouchUp();
    Step(1);
  }

  std::vector<int> ids_;
  std::vector<std::string> log_;
};

TEST_F(ResultPanelTest, NextStageIdFollowsTheTableOrderAndWraps) {
  struct Case {
    int played;
    int next;
  };
  const std::vector<Case> cases = {
      {ids_[0], ids_[1]},
      {ids_[ids_.size() - 2], ids_.back()},
      {ids_.back(), ids_.front()},
      {-5, ids_.front()},  // a stage the table does not have starts over
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PanelBattleResult::NextStageId(c.played), c.next) << "played " << c.played;
  }
}

TEST_F(ResultPanelTest, AWinAdvancesOnceAndNextStartsTheFollowingStage) {
  Player().BindOnce();  // as the player module binds it: changes are saved
  auto& panel = EndBattleOf<game::PanelBattleResultSucc>(ids_[0], true);
  EXPECT_EQ(panel.UI()->b_c_showStyle->selectedIndex(), 1) << "success page";
  EXPECT_EQ(StoredStage(), ids_[1]) << "the win advanced the stored stage";
  ASSERT_TRUE(game::ProxyPlayer::Inst()->FlushSave());  // the writer thread's write is through
  const auto saved = game::ProxyPlayer::DecodeSave(
      game::SaveFile::ReadAll(game::ProxyPlayer::SAVE_FILE_PATH(), game::ProxyPlayer::kMaxSaveBytes), "save");
  EXPECT_EQ(saved->levelInfo.Value()->settingId, ids_[1]) << "and the save holds it";

  Tap(*panel.UI()->b_btn_next);
  ASSERT_TRUE(RunUntil([&] { return !log_.empty(); }, 30));
  EXPECT_EQ(StoredStage(), ids_[1]) << "the next button did not add one more";
  EXPECT_EQ(log_, std::vector<std::string>{"battle"});
  EXPECT_FALSE(game::GlobalHelper::IsPanelOpen<game::PanelBattleResultSucc>());
  EXPECT_EQ(game::ScenesManager::Inst()->sceneName(), AppSettings::StageSettings::Get(ids_[1])->scene_prefab);
}

TEST_F(ResultPanelTest, RestartAfterLosingTheLastStageStartsTheFirst) {
  auto& panel = EndBattleOf<game::PanelBattleResultFail>(ids_.back(), false);
  EXPECT_EQ(panel.UI()->b_c_showStyle->selectedIndex(), 0) << "fail page";
  EXPECT_EQ(StoredStage(), ids_.back()) << "a loss leaves the stored stage";
  Tap(*panel.UI()->b_btn_restart);
  ASSERT_TRUE(RunUntil([&] { return !log_.empty(); }, 30));
  EXPECT_EQ(StoredStage(), ids_.front());
  EXPECT_EQ(log_, std::vector<std::string>{"battle"});
}

TEST_F(ResultPanelTest, TheFailButtonSaysWhatItDoesAndActsOncePerOpening) {
  auto& panel = EndBattleOf<game::PanelBattleResultFail>(ids_.back(), false);
  EXPECT_EQ(panel.UI()->b_btn_restart->title(), "NEXT STAGE") << "it starts the stage after the one played";
  // The first stage's scene is another one: more presses come while it loads.
  eng::ui::EventContext click;
  panel.UI()->b_btn_restart->onClick.Emit(click);
  panel.UI()->b_btn_restart->onClick.Emit(click);
  panel.UI()->b_btn_back_fail->onClick.Emit(click);
  ASSERT_TRUE(RunUntil([&] { return !log_.empty(); }, 60));
  Step(30);
  EXPECT_EQ(log_, std::vector<std::string>{"battle"}) << "one battle starts, once";
  EXPECT_EQ(StoredStage(), ids_.front());

  // The next opening takes a press again.
  log_.clear();
  auto& again = EndBattleOf<game::PanelBattleResultFail>(ids_[0], false);
  Tap(*again.UI()->b_btn_back_fail);
  EXPECT_EQ(log_, (std::vector<std::string>{"dispose", "main"}));
}

TEST_F(ResultPanelTest, EachPageSumsUpTheBattle) {
  // A win: the gold its kills were worth and the battle's time.
  LoadStage(ids_[0]);
  View().Show();  // the HUD opens the result panel on the announced outcome
  game::BattleEnd::Begin(ids_[0]);
  game::BattleEnd::AddEarnedGold(30);
  game::BattleEnd::AddEarnedGold(15);
  game::TimeManager::Inst()->timeCnt = 75;
  ASSERT_TRUE(game::BattleEnd::End(true));
  Step(40);
  auto* succ = dynamic_cast<game::PanelBattleResultSucc*>(
      game::PopupManager::Inst()->GetInstance(game::PopupClass::Of<game::PanelBattleResultSucc>()));
  ASSERT_NE(succ, nullptr);
  EXPECT_EQ(succ->UI()->b_txt_succTip->text(), "Gold +45    Time 1:15");
  // A loss: the kills the stage still wanted (none made: the whole target).
  const int target = AppSettings::StageSettings::Get(ids_[1])->target_enemy_num;
  auto& fail = EndBattleOf<game::PanelBattleResultFail>(ids_[1], false);
  EXPECT_EQ(fail.UI()->b_txt_failTip->text(), std::to_string(target) + " more kills were needed");
}

TEST_F(ResultPanelTest, BackDisposesTheBattleThenLeavesForTheLobby) {
  auto& panel = EndBattleOf<game::PanelBattleResultSucc>(ids_[0], true);
  Tap(*panel.UI()->b_btn_back_succ);
  EXPECT_EQ(log_, (std::vector<std::string>{"dispose", "main"}));
  EXPECT_FALSE(game::GlobalHelper::IsPanelOpen<game::PanelBattleResultSucc>());
}

}  // namespace
