// Touches on the battle HUD belong to the HUD: in each of the three stage scenes, once the entry
// animation has moved the no-touch area to the scene's markers, it still covers RELOAD and the
// gear, and a finger on any HUD control (gear, RELOAD, health bar, gold counter) neither raises
// the player nor spends a round. RELOAD itself reloads, and a reload started while raised takes
// the camera back behind the cover.
#include <string>
#include <vector>

#include "client/battle/player/player_shoot_com.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/player/self_player_vo.h"
#include "client/ui/hint_com.h"
#include "client/ui/hint_manager.h"
#include "client/utils/pos_helper.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_root.h"
#include "flow_test_support.h"

namespace {

using game::AllNpcState;

class HudTouchTest : public flow_test::FlowTest {
 protected:
  // Loads the stage, shows the battle and waits until the entry animation has ended.
  void StartBattle(int stage_id) {
    LoadStage(stage_id);
    View().Show();
    ASSERT_TRUE(RunUntil([] { return game::SelfBattlePlayerManager::Inst()->stateMac != nullptr; }, 120));
    Step(60 * 3);  // the entry clips last under two seconds; the start step runs after whole seconds
  }
  game::PlayerStateController& Player() { return *game::SelfBattlePlayerManager::Inst()->stateMac; }
  game::SelfPlayerVo& Vo() { return *game::SelfBattlePlayerManager::Inst()->curSelfPlayerVo; }

  // The object's rectangle in screen points (bottom-left origin): left, bottom, right, top.
  static glm::vec4 ScreenRect(const eng::ui::UIObject& obj) {
    const eng::ui::UIRoot& root = eng::ui::UIRoot::Inst();
    const eng::ui::Vec2 a = root.GlobalToScreen(obj.LocalToGlobal({0.0F, 0.0F}));
    const eng::ui::Vec2 b = root.GlobalToScreen(obj.LocalToGlobal({obj.width(), obj.height()}));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  static glm::vec2 Centre(const eng::ui::UIObject& obj) {
    const glm::vec4 r = ScreenRect(obj);
    return {(r.x + r.z) * 0.5F, (r.y + r.w) * 0.5F};
  }
  // Holds a finger at a screen point for n frames (the player samples every second frame).
  void Hold(glm::vec2 p, int frames) {
    TouchDown(p.x, p.y);
    Step(frames);
    TouchUp();
    Step(2);
  }
};

TEST_F(HudTouchTest, TheNoTouchAreaCoversReloadAndTheGearInEveryStageScene) {
  struct Case {
    int stage;
    const char* scene;
  };
  for (const Case c : {Case{1, "courtyard"}, Case{4, "dockyard"}, Case{8, "rooftop"}}) {
    SCOPED_TRACE(c.scene);
    StartBattle(c.stage);
    if (HasFatalFailure()) { return; }
    const auto& ui = *View().UI();
    EXPECT_FALSE(ui.b_com_reload->visible()) << "the start step has run";
    for (const eng::ui::UIObject* control : {static_cast<const eng::ui::UIObject*>(ui.b_btn_bullet),
                                             static_cast<const eng::ui::UIObject*>(ui.b_btn_setting)}) {
      const glm::vec4 r = ScreenRect(*control);
      const float inset = 2.0F;
      for (const glm::vec2 corner :
           {glm::vec2(r.x + inset, r.y + inset), glm::vec2(r.z - inset, r.y + inset),
            glm::vec2(r.x + inset, r.w - inset), glm::vec2(r.z - inset, r.w - inset)}) {
        EXPECT_TRUE(View().IsInUnTouchRect(corner))
            << control->name() << " corner " << corner.x << "," << corner.y << " outside the no-touch area";
      }
    }
    View().Hide();
  }
}

TEST_F(HudTouchTest, AFingerOnAHudControlNeitherRaisesThePlayerNorFires) {
  StartBattle(1);
  if (HasFatalFailure()) { return; }
  const auto& ui = *View().UI();
  EXPECT_TRUE(ui.b_btn_setting->touchable());
  const int rounds = Vo().bulletCnt.Value();
  for (const eng::ui::UIObject* control : {static_cast<const eng::ui::UIObject*>(ui.b_btn_setting),
                                           static_cast<const eng::ui::UIObject*>(ui.b_btn_bullet),
                                           static_cast<const eng::ui::UIObject*>(ui.b_prg_hp),
                                           static_cast<const eng::ui::UIObject*>(ui.b_txt_gold)}) {
    const glm::vec2 p = Centre(*control);
    EXPECT_TRUE(game::MsgCenter::G<bool>(game::TypeMsgIds::GET_IGNORE_UI_GAMEOBJECT, game::MsgArgs{p}))
        << control->name();
    TouchDown(p.x, p.y);
    for (int i = 0; i < 30; ++i) {
      Step();
      EXPECT_EQ(Player().curState, AllNpcState::PlayerDownIdle) << control->name() << " frame " << i;
      if (Player().curState != AllNpcState::PlayerDownIdle) { break; }
    }
    TouchUp();
    Step(2);
    EXPECT_EQ(Vo().bulletCnt.Value(), rounds) << control->name() << " spent rounds";
  }
  // Open ground is still the game's.
  const glm::vec2 open(static_cast<float>(engine().screen().width) * 0.3F,
                       static_cast<float>(engine().screen().height) * 0.55F);
  EXPECT_FALSE(game::MsgCenter::G<bool>(game::TypeMsgIds::GET_IGNORE_UI_GAMEOBJECT, game::MsgArgs{open}));
}

TEST_F(HudTouchTest, ReloadWhileRaisedReloadsBehindTheCover) {
  StartBattle(1);
  if (HasFatalFailure()) { return; }
  eng::Camera* cam = eng::Camera::main();
  ASSERT_NE(cam, nullptr);
  const glm::vec3 far_pos = cam->transform().localPosition();
  const glm::vec2 open(static_cast<float>(engine().screen().width) * 0.3F,
                       static_cast<float>(engine().screen().height) * 0.55F);
  TouchDown(open.x, open.y);
  ASSERT_TRUE(RunUntil([&] { return Player().curState == AllNpcState::PlayerAttack; }, 120));
  Step(10);
  EXPECT_NE(cam->transform().localPosition(), far_pos) << "the aiming view";
  ASSERT_LT(Vo().bulletCnt.Value(), Vo().GetMagazineSize());
  // RELOAD's click while raised (the finger still down on open ground).
  game::SelfBattlePlayerManager::Inst()->PlayerChangeBullet();
  ASSERT_TRUE(RunUntil([&] { return Player().curState == AllNpcState::PlayerChangeBullet; }, 30));
  Step(20);  // the camera move takes 0.2 s
  const glm::vec3 now = cam->transform().localPosition();
  EXPECT_NEAR(glm::distance(now, far_pos), 0.0F, 1e-3F) << "the camera is back at the far position";
  TouchUp();
  ASSERT_TRUE(RunUntil([&] { return Player().curState == AllNpcState::PlayerDownIdle; }, 300));
  EXPECT_EQ(Vo().bulletCnt.Value(), Vo().GetMagazineSize());
}

TEST_F(HudTouchTest, ACrosshairFollowsTheFingerWhileRaisedAndGoesWithTheBattle) {
  StartBattle(1);
  if (HasFatalFailure()) { return; }
  const glm::vec2 first(static_cast<float>(engine().screen().width) * 0.3F,
                        static_cast<float>(engine().screen().height) * 0.55F);
  TouchDown(first.x, first.y);
  ASSERT_TRUE(RunUntil([&] { return View().ShootCom() != nullptr; }, 120)) << "a shot shows the crosshair";
  game::PlayerShootCom* cross = View().ShootCom();
  auto centre_of = [](const game::PlayerShootCom& c) {
    const eng::ui::UIObject& obj = *c.GetCom();
    return eng::ui::UIRoot::Inst().GlobalToScreen(
        obj.LocalToGlobal({obj.width() * 0.5F, obj.height() * 0.5F}));
  };
  EXPECT_TRUE(cross->GetCom()->visible());
  EXPECT_NEAR(centre_of(*cross).x, first.x, 1.0F);
  EXPECT_NEAR(centre_of(*cross).y, first.y, 1.0F);
  EXPECT_FALSE(cross->GetCom()->touchable()) << "the crosshair never takes the finger's touch";

  const glm::vec2 second(first.x + 120.0F, first.y + 60.0F);
  TouchDown(second.x, second.y);  // the finger moves
  Step(30);
  EXPECT_EQ(View().ShootCom(), cross) << "one crosshair, moved";
  EXPECT_NEAR(centre_of(*cross).x, second.x, 1.0F);
  EXPECT_NEAR(centre_of(*cross).y, second.y, 1.0F);

  game::MsgCenter::N(game::TypeMsgIds::GAME_BATTLE_END, game::MsgArgs{false});
  EXPECT_FALSE(cross->GetCom()->visible()) << "gone with the battle";
  TouchUp();
}

TEST_F(HudTouchTest, TheFirstBattleShowsTheHoldHintOnce) {
  game::HintManager::Inst()->Init(game::ViewManager::Inst()->HoldTipContainer());
  auto shown = [] {
    int n = 0;
    for (const game::HintCom* hint : game::HintManager::Inst()->hintListShowing) {
      n += hint->Text() == "Hold to rise and fire, release to take cover" ? 1 : 0;
    }
    return n;
  };
  LoadStage(1);
  View().Show();
  EXPECT_TRUE(RunUntil([&] { return shown() == 1; }, 240)) << "when the first battle starts";
  View().Hide();
  game::SelfBattlePlayerManager::Inst()->Reset();
  Step(60 * 6);  // the hint has gone
  View().Show();
  EXPECT_FALSE(RunUntil([&] { return shown() > 0; }, 240)) << "not again";
}

}  // namespace
