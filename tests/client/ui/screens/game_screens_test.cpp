// The real game screens drawn offscreen the way the executable draws them (the app's desktop
// output: GL device on the render context, UI and floating texts after the frame), then read
// back: the lobby, a battle with enemies and its HUD, the success panel, an alert's dimming.
// Without an OpenGL context offscreen every test is skipped with the driver's reason.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/desktop_output.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/enemies/enemy_vo.h"
#include "client/battle/flow/battle_end.h"
#include "client/battle/hits/explosive_manager.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/player/self_player_vo.h"
#include "client/core/const.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/game/game_manager.h"
#include "client/lua/lua_menus.h"
#include "client/lua/panel_settings.h"
#include "client/player/proxy_player.h"
#include "client/player/vo_level.h"
#include "client/resources/res_assets.h"
#include "client/services/ad_panel.h"
#include "client/services/service_backends.h"
#include "client/ui/battle/panel_battle_result_fail.h"
#include "client/ui/battle/panel_battle_result_succ.h"
#include "client/ui/battle/view_battle.h"
#include "client/ui/global_helper.h"
#include "client/ui/popup_manager.h"
#include "client/ui/view_manager.h"
#include "client/ui/views/view_lobby.h"
#include "engine/core/engine.h"
#include "engine/drivers/gl3/gl_context.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_list.h"
#include "engine/ui/ui_object.h"
#include "engine/ui/ui_root.h"
#include "tests/support/client_harness.h"

namespace {

using parapet::DesktopOutput;

// A rectangle of the frame in screen pixels, origin top-left (the UI's global space).
struct Box {
  int x0, y0, x1, y1;  // x1, y1 exclusive
};

Box BoxOf(const eng::ui::UIObject& obj) {
  const eng::ui::Vec2 a = obj.LocalToGlobal({0.0F, 0.0F});
  const eng::ui::Vec2 b = obj.LocalToGlobal({obj.width(), obj.height()});
  return {static_cast<int>(std::min(a.x, b.x)), static_cast<int>(std::min(a.y, b.y)),
          static_cast<int>(std::max(a.x, b.x)), static_cast<int>(std::max(a.y, b.y))};
}

class Picture {
 public:
  explicit Picture(DesktopOutput::Frame frame) : f_(std::move(frame)) {}
  int width() const { return f_.width; }
  int height() const { return f_.height; }
  const uint8_t* At(int x, int y) const {
    return &f_.rgba[(static_cast<size_t>(y) * static_cast<size_t>(f_.width) + static_cast<size_t>(x)) * 4];
  }

  Box Clip(Box b) const {
    return {std::clamp(b.x0, 0, f_.width), std::clamp(b.y0, 0, f_.height), std::clamp(b.x1, 0, f_.width),
            std::clamp(b.y1, 0, f_.height)};
  }
  // Colours counted after dropping the low 3 bits of each channel (so noise does not count).
  size_t DistinctColours(Box b) const {
    b = Clip(b);
    std::set<uint32_t> seen;
    for (int y = b.y0; y < b.y1; ++y) {
      for (int x = b.x0; x < b.x1; ++x) {
        const uint8_t* p = At(x, y);
        const uint32_t r = p[0];
        const uint32_t g = p[1];
        const uint32_t bl = p[2];
        seen.insert((r >> 3U) << 10U | (g >> 3U) << 5U | (bl >> 3U));
      }
    }
    return seen.size();
  }
  double MeanBrightness(Box b) const {
    b = Clip(b);
    double sum = 0.0;
    for (int y = b.y0; y < b.y1; ++y) {
      for (int x = b.x0; x < b.x1; ++x) { sum += At(x, y)[0] + At(x, y)[1] + At(x, y)[2]; }
    }
    const double n = static_cast<double>(b.x1 - b.x0) * (b.y1 - b.y0);
    return n > 0 ? sum / n : 0.0;
  }
  // Mean of |this - other| summed over the three channels, per pixel of the box.
  double MeanDifference(const Picture& other, Box b) const {
    b = Clip(b);
    double sum = 0.0;
    for (int y = b.y0; y < b.y1; ++y) {
      for (int x = b.x0; x < b.x1; ++x) {
        for (int ch = 0; ch < 3; ++ch) { sum += std::abs(At(x, y)[ch] - other.At(x, y)[ch]); }
      }
    }
    const double n = static_cast<double>(b.x1 - b.x0) * (b.y1 - b.y0);
    return n > 0 ? sum / n : 0.0;
  }
  // Pixels of the box within tolerance of a straight 0..1 colour.
  int CountNear(Box b, const eng::ui::Color& c, int tolerance) const {
    b = Clip(b);
    int n = 0;
    for (int y = b.y0; y < b.y1; ++y) {
      for (int x = b.x0; x < b.x1; ++x) {
        const uint8_t* p = At(x, y);
        if (std::abs(p[0] - static_cast<int>(c.r * 255)) <= tolerance &&
            std::abs(p[1] - static_cast<int>(c.g * 255)) <= tolerance &&
            std::abs(p[2] - static_cast<int>(c.b * 255)) <= tolerance) {
          ++n;
        }
      }
    }
    return n;
  }

  // Writes the frame as a PNG into $PARAPET_SCREENS_DIR (when set), to look at.
  void Keep(const std::string& name) const {
    const char* dir = std::getenv("PARAPET_SCREENS_DIR");
    if (dir == nullptr || *dir == 0) { return; }
    eng::WritePng(std::string(dir) + "/" + name + ".png", f_.width, f_.height, f_.rgba);
  }

 private:
  DesktopOutput::Frame f_;
};

class GameScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    harness_ = std::make_unique<game::test::ClientHarness>(game::test::ClientHarnessOptions{.boot = false});
    try {
      output_ = std::make_unique<DesktopOutput>(DesktopOutput::Mode::Offscreen);
    } catch (const std::exception& e) {
      harness_.reset();
      GTEST_SKIP() << "no OpenGL context offscreen: " << e.what();
    }
    harness_->Boot();
    ASSERT_TRUE(RunUntil([] { return InState(game::TypeStateGame::Lobby); }, 3600))
        << "the lobby never showed";
    Frames(30);  // the lobby's entry settles
  }
  void TearDown() override {
    if (harness_) { harness_->ShutdownEngine(); }
    output_.reset();  // the GL device and its textures go before the client's last objects
    harness_.reset();
  }

  static bool InState(game::TypeStateGame type) { return game::GameManager::Inst()->CurrentType() == type; }

  // Whole frames as the executable runs them: events and clear, engine frame, UI.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      output_->BeginFrame(harness_->engine());
      harness_->engine().RunFrame();
      output_->EndFrame();
    }
  }
  bool RunUntil(const std::function<bool()>& pred, int max_frames) {
    for (int i = 0; i < max_frames; ++i) {
      if (pred()) { return true; }
      Frames(1);
    }
    return pred();
  }
  void Tap(const eng::ui::UIObject& obj) {
    const eng::ui::Vec2 c = obj.LocalToGlobal({obj.width() / 2.0F, obj.height() / 2.0F});
    const float screen_h = static_cast<float>(harness_->engine().screen().height);
    harness_->TouchDown(c.x, screen_h - c.y);
    Frames(1);
    harness_->TouchUp();
    Frames(1);
  }
  Picture Read() { return Picture(output_->ReadFrame()); }

  // From the lobby into a battle whose entry animation is over.
  game::ViewBattle& StartBattle() {
    auto* lobby = game::ViewManager::Inst()->GetView<game::ViewLobby>();
    EXPECT_TRUE(lobby != nullptr && lobby->UI() && lobby->UI()->b_btn_start != nullptr);
    Tap(*lobby->UI()->b_btn_start);
    EXPECT_TRUE(RunUntil([] { return InState(game::TypeStateGame::Battle); }, 600)) << "no battle";
    Frames(180);  // the entry animation, enemies walking in
    auto* view = game::ViewManager::Inst()->GetView<game::ViewBattle>();
    EXPECT_NE(view, nullptr);
    return *view;
  }

  std::unique_ptr<game::test::ClientHarness> harness_;
  std::unique_ptr<DesktopOutput> output_;
};

TEST_F(GameScreensTest, LobbyDrawsItsStartButtonOverItsBackground) {
  const Picture lobby = Read();
  ASSERT_EQ(lobby.width(), 640);
  ASSERT_EQ(lobby.height(), 1136);
  auto* view = game::ViewManager::Inst()->GetView<game::ViewLobby>();
  ASSERT_TRUE(view != nullptr && view->UI() && view->UI()->b_btn_start != nullptr);
  const Box start = BoxOf(*view->UI()->b_btn_start);
  // The button (fill, outline, label) against the plain gradient beside it at the same height.
  const Box beside{0, start.y0, std::max(1, start.x0 - 20), start.y1};
  EXPECT_GT(lobby.DistinctColours(start), 4 * lobby.DistinctColours(beside) + 10);
  EXPECT_GT(std::abs(lobby.MeanBrightness(start) - lobby.MeanBrightness(beside)), 30.0);
}

TEST_F(GameScreensTest, BattleDrawsTheSceneAndPlacesTheHudTexts) {
  game::ViewBattle& view = StartBattle();
  ASSERT_TRUE(view.UI());
  ASSERT_FALSE(game::EnemyGenerateManager::Inst()->enemiesStateControllerDict.empty()) << "no enemies placed";
  const Picture battle = Read();
  // The 3D area between the HUD's top and bottom rows: sky, walls, ground, cover, actors.
  const Box scene{0, battle.height() / 8, battle.width(), battle.height() * 3 / 4};
  EXPECT_GT(battle.DistinctColours(scene), 40U);

  struct Case {
    const char* name;
    eng::ui::UITextField* text;
  };
  const Case cases[] = {{"kills text", view.UI()->b_txt_target},
                        {"ammunition text", view.UI()->b_txt_bullet}};
  for (const Case& c : cases) {
    ASSERT_NE(c.text, nullptr) << c.name;
    EXPECT_FALSE(c.text->text().empty()) << c.name;
    const Box box = BoxOf(*c.text);
    // The glyphs in the text's own colour inside its rectangle, and none of it well away.
    const int inside = battle.CountNear(box, c.text->color(), 40);
    const int w = box.x1 - box.x0;
    const Box away{box.x0, box.y0 + 3 * (box.y1 - box.y0), box.x1, box.y1 + 3 * (box.y1 - box.y0)};
    EXPECT_GT(inside, w) << c.name << " at " << box.x0 << "," << box.y0 << " " << w << " wide";
    EXPECT_LT(battle.CountNear(away, c.text->color(), 40), inside / 4) << c.name << " below its place";
  }
}

TEST_F(GameScreensTest, SuccessPanelCoversTheBattle) {
  StartBattle();
  const Picture before = Read();
  ASSERT_TRUE(game::BattleEnd::End(true));
  const game::PopupClass cls = game::PopupClass::Of<game::PanelBattleResultSucc>();
  ASSERT_TRUE(RunUntil([&cls] { return game::PopupManager::Inst()->IsPopupOpen(cls); }, 600));
  Frames(60);  // its opening animation
  auto* panel = dynamic_cast<game::PanelBattleResultSucc*>(game::PopupManager::Inst()->GetInstance(cls));
  ASSERT_TRUE(panel != nullptr && panel->UI() && panel->UI()->b_btn_next != nullptr);
  const Picture after = Read();
  const Box next = BoxOf(*panel->UI()->b_btn_next);
  ASSERT_GT(next.x1 - next.x0, 10);
  // The next button is drawn where the package puts it: it is not the battle that was there.
  EXPECT_GT(after.MeanDifference(before, next), 60.0);
  EXPECT_GT(after.DistinctColours(next), 3U);
}

TEST_F(GameScreensTest, AlertDimsWhatIsUnderIt) {
  const Picture plain = Read();
  game::GlobalHelper::Alert("Title", "Body", {});
  Frames(60);
  const Picture alert = Read();
  // The top strip of the lobby lies outside the alert's box: only the blocker covers it.
  const Box strip{0, 0, plain.width(), plain.height() / 10};
  EXPECT_LT(alert.MeanBrightness(strip), plain.MeanBrightness(strip) * 0.8)
      << "before " << plain.MeanBrightness(strip) << ", with the alert " << alert.MeanBrightness(strip);
}

TEST_F(GameScreensTest, SimulatedAdCoversTheLobbyWithItsTitleCountdownAndCloseButton) {
  const Picture lobby = Read();
  Frames(90);  // the simulator's first loads
  bool answer = true;
  bool done = false;
  auto sub = game::MsgCenter::GAsObservable<bool>(game::TypeMsgIds::ADS_REQUEST_REWARD_VIDEO)
                 .Subscribe([&answer](const bool& v) { answer = v; }, {}, [&done] { done = true; });
  Frames(30);
  game::AdsSimulator* sim = game::ServiceBackends::Inst()->Simulator();
  ASSERT_TRUE(sim != nullptr && sim->Panel() != nullptr) << "no ad shown";
  game::AdPanel& panel = *sim->Panel();
  const Picture ad = Read();
  // Over everything: the lobby's start button is gone under the panel.
  auto* view = game::ViewManager::Inst()->GetView<game::ViewLobby>();
  ASSERT_TRUE(view != nullptr && view->UI() && view->UI()->b_btn_start != nullptr);
  const Box start = BoxOf(*view->UI()->b_btn_start);
  EXPECT_GT(ad.MeanDifference(lobby, start), 40.0);
  // A dark sheet at the top, where the lobby is bright.
  const Box top{0, 150, ad.width(), 250};
  EXPECT_LT(ad.MeanBrightness(top), 80.0);
  // "Ad" in white in its title box, the countdown in its gold.
  const Box title = BoxOf(*panel.View()->GetChild("title"));
  EXPECT_GT(ad.CountNear(title, eng::ui::Color::White(), 40), 200);
  EXPECT_GT(ad.CountNear(BoxOf(*panel.Countdown()), panel.Countdown()->color(), 40), 50);
  const Box close = BoxOf(*panel.CloseButton());
  EXPECT_LT(ad.CountNear(close, eng::ui::Color::White(), 40), 10);  // not before its time

  Frames(160);  // past the few seconds after which the close button shows
  const Picture later = Read();
  EXPECT_GT(later.CountNear(close, eng::ui::Color::White(), 40), 100);
  Tap(*panel.CloseButton());
  ASSERT_TRUE(RunUntil([&done] { return done; }, 120));
  EXPECT_FALSE(answer);  // closed before its end: no reward
  Frames(2);
  const Picture back = Read();
  EXPECT_LT(back.MeanDifference(lobby, start), 10.0);
  sub->Dispose();
}

// What a model covers on screen (top-left origin), from its renderers' bounds.
Box ScreenBoxOf(const eng::GameObject& model, int screen_h) {
  const eng::Camera* cam = eng::Camera::main();
  float x0 = 1e9F, y0 = 1e9F, x1 = -1e9F, y1 = -1e9F;
  for (const eng::Renderer* r : model.GetComponentsInChildren<eng::Renderer>()) {
    const eng::Bounds b = r->bounds();
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 corner(i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y,
                             i & 4 ? b.max().z : b.min().z);
      const glm::vec3 p = cam->WorldToScreenPoint(corner);
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, static_cast<float>(screen_h) - p.y);
      y1 = std::max(y1, static_cast<float>(screen_h) - p.y);
    }
  }
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1) + 1, static_cast<int>(y1) + 1};
}

// A stage played twice from the lobby: the first battle ends in a death after a blast and
// kills; the second must look, where the player and the explosives stand, as the first did
// when it began (no death pose, no burnt car). Game time stands still while the pictures are
// taken, so the actors hold their first pose.
TEST_F(GameScreensTest, ASecondBattleAfterADeathAndABlastLooksLikeAFreshStart) {
  constexpr int kStage = 2;  // the courtyard with a barrel and a car
  auto* player_record = game::ProxyPlayer::Inst()->VOPlayer();
  ASSERT_NE(player_record, nullptr);
  struct Shot {
    Picture picture;
    Box player;
    std::vector<Box> explosives;
  };
  auto start_frozen = [&]() -> Shot {
    player_record->levelInfo.SetValue(std::make_shared<game::VOLevel>(kStage));
    auto* lobby = game::ViewManager::Inst()->GetView<game::ViewLobby>();
    harness_->engine().SetTimeScale(0.0F);  // before the press: the entry clip holds its first frame
    Tap(*lobby->UI()->b_btn_start);
    EXPECT_TRUE(RunUntil([] { return InState(game::TypeStateGame::Battle); }, 600));
    EXPECT_TRUE(RunUntil(
        [] {
          // Every load done too: on a busy machine a model's images can still be decoding on
          // the loader's threads when the objects exist, and a frame would show them bare.
          return game::SelfBattlePlayerManager::Inst()->stateMac != nullptr &&
                 game::ExplosiveManager::Inst()->voDict.size() == 2 &&
                 game::ResAssets::Inst()->Loader().PendingCount() == 0;
        },
        600));
    Frames(5);
    const int h = harness_->engine().screen().height;
    Shot shot{
        Read(), ScreenBoxOf(*game::SelfBattlePlayerManager::Inst()->curSelfPlayerVo->GetSelfGo(), h), {}};
    for (const auto& [id, vo] : game::ExplosiveManager::Inst()->voDict) {
      shot.explosives.push_back(ScreenBoxOf(*vo->GetSelfGo(), h));
    }
    harness_->engine().SetTimeScale(1.0F);
    return shot;
  };

  const Shot fresh = start_frozen();
  // The first battle: a blast, kills, then the player's death.
  Frames(120);
  std::vector<game::ExplosiveVo*> explosives;
  for (const auto& [id, vo] : game::ExplosiveManager::Inst()->voDict) { explosives.push_back(vo.get()); }
  for (game::ExplosiveVo* vo : explosives) { game::ExplosiveManager::Inst()->Explode(vo); }
  for (const auto& [id, vo] : game::EnemyGenerateManager::Inst()->enemiesVoDict) {
    if (!vo->isDeath && id % 2 == 0) { vo->BeKilled(); }
  }
  Frames(90);
  game::SelfBattlePlayerManager::Inst()->curSelfPlayerVo->BeHit(1 << 20);
  const game::PopupClass fail = game::PopupClass::Of<game::PanelBattleResultFail>();
  ASSERT_TRUE(RunUntil([&] { return game::PopupManager::Inst()->IsPopupOpen(fail); }, 600));
  Frames(40);
  Read().Keep("fail_panel");
  auto* panel = dynamic_cast<game::PanelBattleResultFail*>(game::PopupManager::Inst()->GetInstance(fail));
  ASSERT_TRUE(panel != nullptr && panel->UI() && panel->UI()->b_btn_back_fail != nullptr);
  Tap(*panel->UI()->b_btn_back_fail);
  ASSERT_TRUE(RunUntil([] { return InState(game::TypeStateGame::Lobby); }, 600));
  Frames(30);

  const Shot second = start_frozen();
  fresh.picture.Keep("battle_fresh");
  second.picture.Keep("battle_second");
  // The places match (the same stage), and what is drawn there does too.
  EXPECT_EQ(second.player.x0, fresh.player.x0);
  EXPECT_EQ(second.player.y1, fresh.player.y1);
  EXPECT_LT(second.picture.MeanDifference(fresh.picture, fresh.player), 6.0)
      << "the player is drawn as at a fresh start";
  ASSERT_EQ(second.explosives.size(), fresh.explosives.size());
  for (size_t i = 0; i < fresh.explosives.size(); ++i) {
    EXPECT_LT(second.picture.MeanDifference(fresh.picture, fresh.explosives[i]), 6.0) << "explosive " << i;
  }
}

// The scripted lobby's chapter list shows the chosen stage's number: drawn, and changed by the
// left arrow.
TEST_F(GameScreensTest, LobbyChapterListShowsTheChosenStageNumber) {
  ASSERT_TRUE(RunUntil([] { return game::LuaMenus::Inst()->IsReady(); }, 600));
  game::ProxyPlayer::Inst()->VOPlayer()->levelInfo.SetValue(std::make_shared<game::VOLevel>(3));
  game::LuaMenus::Inst()->OnLobbyShow();
  Frames(2);
  auto* lobby = game::ViewManager::Inst()->GetView<game::ViewLobby>()->UI().get();
  ASSERT_TRUE(lobby->b_lst_chapter != nullptr && lobby->b_lst_chapter->numItems() == 1);
  auto* item = dynamic_cast<eng::ui::UILabel*>(lobby->b_lst_chapter->GetChildAt(0));
  ASSERT_NE(item, nullptr);
  auto* title = item->GetChild<eng::ui::UITextField>("title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "STAGE 3");
  const Picture three = Read();
  three.Keep("lobby_stage_3");
  const Box box = BoxOf(*title);
  EXPECT_GT(three.CountNear(box, title->color(), 40), 300) << "the stage text is drawn";

  Tap(*lobby->b_btn_left);
  Frames(2);
  EXPECT_EQ(title->text(), "STAGE 2");
  const Picture two = Read();
  // Only the number changed: the text's box differs a little, the page beside it not at all.
  EXPECT_GT(two.MeanDifference(three, box), 2.0);
  EXPECT_LT(two.MeanDifference(three, Box{0, 0, two.width(), box.y0 - 80}), 1.0);
}

// The settings popup over a battle: its buttons drawn over the scene, the rest of the battle
// dimmed behind it, the game paused.
TEST_F(GameScreensTest, SettingsPopupCoversAPausedBattle) {
  ASSERT_TRUE(RunUntil([] { return game::LuaMenus::Inst()->IsReady(); }, 600));
  game::ViewBattle& view = StartBattle();
  const Picture before = Read();
  ASSERT_TRUE(view.UI() && view.UI()->b_btn_setting != nullptr);
  Tap(*view.UI()->b_btn_setting);
  Frames(60);  // its opening animation (unscaled time)
  auto* panel = dynamic_cast<game::PanelSettings*>(game::PopupManager::Inst()->popupCurrent);
  ASSERT_NE(panel, nullptr) << "the HUD's setting button opened no settings popup";
  EXPECT_TRUE(game::Const::IsPause());
  const Picture after = Read();
  after.Keep("settings_over_battle");
  for (const char* name : {"b_btn_music", "b_btn_sound", "b_btn_resume", "b_btn_lobby"}) {
    eng::ui::UIObject* button = panel->Com()->GetChild(name);
    ASSERT_NE(button, nullptr) << name;
    const Box b = BoxOf(*button);
    EXPECT_GT(after.MeanDifference(before, b), 30.0) << name << " is drawn over the battle";
    EXPECT_GT(after.CountNear(b, eng::ui::Color::White(), 40), 200) << name << "'s label";
  }
  const Box strip{0, 0, after.width(), after.height() / 10};
  EXPECT_LT(after.MeanBrightness(strip), before.MeanBrightness(strip) * 0.6)
      << "the battle is dimmed behind it";
  // Paused: the battle behind does not move.
  Frames(30);
  EXPECT_LT(Read().MeanDifference(after, Box{0, 0, after.width(), after.height()}), 0.5);
}

}  // namespace
