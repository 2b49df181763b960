// The auto-play run (see autoplay_run.h). Every press is a real touch on the pressed object's
// screen point, so the run goes through the same input, UI and messages as a player.
#include "app/autoplay_run.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "app_settings/stage_settings.h"
#include "client/battle/flow/auto_play_bot.h"
#include "client/battle/flow/battle_end.h"
#include "client/core/callback.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/game/game_manager.h"
#include "client/player/proxy_player.h"
#include "client/player/vo_player.h"
#include "client/ui/battle/panel_battle_result.h"
#include "client/ui/battle/panel_battle_result_fail.h"
#include "client/ui/battle/panel_battle_result_succ.h"
#include "client/ui/popup_manager.h"
#include "client/ui/view_manager.h"
#include "client/ui/views/view_lobby.h"
#include "engine/core/engine.h"

namespace parapet {

namespace {

// Drives the client through a set number of battles by tapping its own buttons, and turns the
// outcome into an exit status. One run object waits for the lobby, then for each battle waits for
// a start message, lets the bot play until the battle ends, reads the result panel and taps the
// button that leads on. Waits are counted in frames, not seconds, so limits hold however fast
// frames run. Message handlers fill the start and kill counters that the main loop reads between
// frames.
constexpr int kStartUpFrames = 3600;    // start-up to the lobby
constexpr int kSwitchFrames = 600;      // a press until the next screen or battle
constexpr int kPanelSettleFrames = 60;  // the result panel's opening, and coins still flying

// The resident set size in kB from /proc/self/status, or -1 where it cannot be read.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      try {
        // stol skips the blanks after the colon and stops at the unit, so "VmRSS:   5120 kB" gives
        // 5120.
        return std::stol(line.substr(6));
      } catch (const std::exception&) { return -1; }
    }
  }
  return -1;
}

// Holds the state of one run. The registered handlers capture this object, so it must stay at one
// address until its destructor has removed them.
class AutoPlayRun {
 public:
  AutoPlayRun(eng::Engine& engine, const std::function<void()>& runFrame, const AutoPlayOptions& options,
              std::ostream& out, std::ostream& err)
      : engine_(engine), runFrame_(runFrame), options_(options), out_(out), err_(err) {}
  ~AutoPlayRun() {
    game::MsgCenter::R(game::TypeMsgIds::GAME_BATTLE_START, this);
    game::MsgCenter::R(game::TypeMsgIds::BATTLE_ENEMY_BE_KILL, this);
  }

  int Run() {
    // Taken before the wait for the lobby, so the reported time and frame rate include start-up.
    const auto started = std::chrono::steady_clock::now();
    if (!RunUntil([] { return InState(game::TypeStateGame::Lobby); }, kStartUpFrames)) {
      return Fail(fmt::format("the lobby did not show within {} frames (the client is in {})", kStartUpFrames,
                              CurrentStateName()));
    }
    // Starts are counted rather than flagged, because a battle may begin during the two frames of
    // a tap, before anyone waits for it. Kills go back to zero here, so each report line covers
    // one battle.
    game::MsgCenter::A(
        game::TypeMsgIds::GAME_BATTLE_START, this, game::CallbackId::Token(this, 1),
        [this] {
          ++battleStarts_;
          kills_ = 0;
        },
        "OnBattleStart");
    game::MsgCenter::A(
        game::TypeMsgIds::BATTLE_ENEMY_BE_KILL, this, game::CallbackId::Token(this, 2),
        [this](int kills) { kills_ = kills; }, "OnEnemyBeKill");
    bot_.Attach(&engine_);

    for (int battle = 1; battle <= options_.battles; ++battle) {
      // Outside the lobby there is nothing to press: the previous PlayOne has already tapped next
      // or restart on the result panel.
      if (InState(game::TypeStateGame::Lobby) && !PressLobbyStart()) {
        return Fail("the lobby's start button did not start a battle");
      }
      // Battle 1 waits for a count of 1, battle 2 for 2. A start that already arrived satisfies
      // this without running a frame.
      if (!RunUntil([this] { return battleStarts_ >= battlesSeen_ + 1; }, kSwitchFrames)) {
        return Fail(fmt::format("battle {} did not start within {} frames", battle, kSwitchFrames));
      }
      ++battlesSeen_;
      if (int status = PlayOne(battle); status != 0) { return status; }
    }

    bot_.Detach();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const game::VOPlayer* player = Player();
    const int stage =
        player != nullptr && player->levelInfo.Value() ? player->levelInfo.Value()->settingId : 0;
    out_ << fmt::format(
        "autoplay: {} battles, {} frames in {:.2f} s ({:.0f} simulated frames/s), gold {}, stored stage {}\n",
        options_.battles, totalFrames_, seconds,
        seconds > 0 ? static_cast<double>(totalFrames_) / seconds : 0.0,
        player != nullptr ? player->gold.Value() : 0, stage);
    return 0;
  }

 private:
  // Returns 0 to carry on, or the exit status from Fail, which Run passes straight up. Stage and
  // gold are read before the first frame, since the report needs their values from before the
  // battle.
  int PlayOne(int battle) {
    const int stage = game::BattleEnd::PlayedStageId();
    const int gold_before = Gold();
    bot_.Enable(true);
    int64_t frames = 0;
    // The end is tested before the limit, so with a limit of 36000 a battle that ends on exactly
    // its 36000th frame still passes.
    while (!game::BattleEnd::IsEnded()) {
      if (frames >= options_.battleFrames) {
        bot_.Enable(false);
        return Fail(fmt::format("battle {} (stage {}) did not end within {} frames", battle, stage,
                                options_.battleFrames));
      }
      if (engine_.QuitRequested()) { return Fail("the engine quit during a battle"); }
      bot_.Update();
      Frame();
      ++frames;
    }
    bot_.Enable(false);
    const bool win = game::BattleEnd::IsWin();

    game::PanelBattleResult* panel = OpenPanel(win);
    if (panel == nullptr) { return Fail(fmt::format("battle {}: the result panel did not open", battle)); }
    // Gold is read only after these frames, so coins still arriving count towards this battle's
    // gain.
    Step(kPanelSettleFrames);
    const AppSettings::StageSetting* row = AppSettings::StageSettings::Get(stage);
    out_ << fmt::format("battle {}: stage {} {} kills {}/{} gold +{} frames {}", battle, stage,
                        win ? "win" : "loss", kills_, row != nullptr ? row->target_enemy_num : 0,
                        Gold() - gold_before, frames);
    if (options_.reportMemory) {
      const long rss = ResidentKb();
      out_ << (rss >= 0 ? fmt::format(" rss {} kB", rss) : std::string(" rss unknown"));
    }
    out_ << "\n";
    out_.flush();
    // The last battle leaves its result panel open, as no further battle needs a button press.
    if (battle == options_.battles) { return 0; }

    // With lobbyEvery at 5, battles 5 and 10 go back and battle 6 goes on. Zero turns the return
    // off, and testing it first also avoids a remainder by zero.
    const bool to_lobby = options_.lobbyEvery > 0 && battle % options_.lobbyEvery == 0;
    const auto& ui = panel->UI();
    game::UI_BtnWithTxt* button = to_lobby ? (win ? ui->b_btn_back_succ : ui->b_btn_back_fail)
                                           : (win ? ui->b_btn_next : ui->b_btn_restart);
    if (button == nullptr) {
      return Fail(fmt::format("battle {}: the result panel has no button to press", battle));
    }
    Tap(*button);
    // The lobby must be reached here, because Run decides whether to press start by the current
    // state. After next or restart, Run's own wait for the start message does the checking.
    if (to_lobby) {
      if (!RunUntil([] { return InState(game::TypeStateGame::Lobby); }, kSwitchFrames)) {
        return Fail(fmt::format("battle {}: the back button did not return to the lobby", battle));
      }
    }
    return 0;
  }

  // The result panel of the outcome once it is open, else null after kSwitchFrames frames.
  game::PanelBattleResult* OpenPanel(bool win) {
    const game::PopupClass cls = win ? game::PopupClass::Of<game::PanelBattleResultSucc>()
                                     : game::PopupClass::Of<game::PanelBattleResultFail>();
    if (!RunUntil([&cls] { return game::PopupManager::Inst()->IsPopupOpen(cls); }, kSwitchFrames)) {
      return nullptr;
    }
    auto* panel = dynamic_cast<game::PanelBattleResult*>(game::PopupManager::Inst()->GetInstance(cls));
    // A panel without its UI counts as not opened, which lets PlayOne use UI() without a test of
    // its own.
    return panel != nullptr && panel->UI() ? panel : nullptr;
  }

  // True means only that the tap was sent; Run then waits for the battle itself.
  bool PressLobbyStart() {
    auto* view = game::ViewManager::Inst()->GetView<game::ViewLobby>();
    if (view == nullptr || !view->UI() || view->UI()->b_btn_start == nullptr) { return false; }
    Tap(*view->UI()->b_btn_start);
    return true;
  }

  // Down on the object's centre for one frame, up the next.
  void Tap(const eng::ui::UIObject& obj) {
    const eng::ui::Vec2 centre = obj.LocalToGlobal({obj.width() / 2.0F, obj.height() / 2.0F});
    // The pointer's y runs opposite to the UI's: on a screen 1000 high, a centre at y 300 is
    // pressed at 700. The point is worked out once, so the object is not read again after a frame
    // has run.
    const glm::vec2 point{centre.x, static_cast<float>(engine_.screen().height) - centre.y};
    engine_.input().SetPointer(true, point);
    Frame();
    engine_.input().SetPointer(false, point);
    Frame();
  }

  // The condition is tested before each frame and once after the last, so it wins over a quit
  // request and over the limit.
  bool RunUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (pred()) { return true; }
      if (engine_.QuitRequested()) { return false; }
      Frame();
    }
    return pred();
  }
  void Step(int frames) {
    for (int i = 0; i < frames && !engine_.QuitRequested(); ++i) { Frame(); }
  }
  void Frame() {
    runFrame_();
    ++totalFrames_;
  }

  // Usable before the bot is attached too, as when the lobby never shows.
  int Fail(const std::string& why) {
    bot_.Detach();
    err_ << "parapet: autoplay failed: " << why << "\n";
    return 1;
  }

  // With no current state the comparison is false, so waiting simply continues.
  static bool InState(game::TypeStateGame type) { return game::GameManager::Inst()->CurrentType() == type; }
  static std::string CurrentStateName() {
    const auto type = game::GameManager::Inst()->CurrentType();
    return type ? game::ToString(*type) : std::string("no state");
  }
  static game::VOPlayer* Player() {
    return game::ProxyPlayer::HasInstance() ? game::ProxyPlayer::Inst()->VOPlayer() : nullptr;
  }
  static int Gold() {
    const game::VOPlayer* p = Player();
    return p != nullptr ? p->gold.Value() : 0;
  }

  eng::Engine& engine_;
  // Held by reference, like the options and streams, so the caller's objects must outlive the run.
  const std::function<void()>& runFrame_;
  const AutoPlayOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  game::AutoPlayBot bot_;
  int battleStarts_ = 0;
  int battlesSeen_ = 0;
  int kills_ = 0;
  // Counts lobby, switching and panel frames as well, so it exceeds the sum of the per-battle
  // frame counts.
  int64_t totalFrames_ = 0;
};

}  // namespace

// The run lives on this stack frame, so its handlers are removed on success and failure alike.
int RunAutoPlay(eng::Engine& engine, const std::function<void()>& runFrame, const AutoPlayOptions& options,
                std::ostream& out, std::ostream& err) {
  AutoPlayRun run(engine, runFrame, options, out, err);
  return run.Run();
}

}  // namespace parapet
