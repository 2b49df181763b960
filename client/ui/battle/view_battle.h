// The battle HUD: its show starts the battle's actors and the clock, it shows the player's
// health, rounds, gold and the kills against the stage target, floats a health bar over every
// enemy recently hit, and decides the win (60 frames after the target is reached it opens the
// success panel and ends the battle, once). The view and its component live for the run.
#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/core/object_pool.h"
#include "client/ui/abs_special_view.h"
#include "ui_binders/common_binder.h"

namespace game {

class EnemyBloodCom;
class EnemyVo;
class PlayerShootCom;

class ViewBattle : public AbsSpecialView<UI_ViewBattle> {
 public:
  static constexpr int kWinDelayFrames = 60;
  // Player-prefs key: the first battle's "hold to fire" hint has been shown.
  static constexpr std::string_view kHoldHintShownKey = "battle.holdHintShown";

  ViewBattle();
  // Disposes the bars still shown and drops the static pools (the end of the client).
  ~ViewBattle() override;

  void InitOnlyOnce() override;
  // Places the actors, base show, GAME_BATTLE_START, the entry animation, the target refresh.
  void Show() override;
  void Hide() override;
  void BindUI() override;
  void InitMsg() override;
  void ClearMsg() override;

  // Text "kills/target"; at or past the target a delayed win (dropped when the view hides).
  void RefreshTarget();
  // The entry animation's end: moves the no-touch area to the scene's markers, hides reload.
  void OnBattleStart();
  // The "hold to rise and fire" hint, the first time a battle starts (remembered in the
  // player prefs).
  void ShowHoldHintOnce();
  // Whether a touch at a screen point (bottom-left origin) belongs to the HUD: a touchable UI
  // object is there, or the point lies in the no-touch area (IsInUnTouchRect).
  bool IsInUnTouchArea(const glm::vec2& screenPoint) const;
  // The no-touch area alone, bounds included.
  bool IsInUnTouchRect(const glm::vec2& screenPoint) const;
  // Where flying gold ends, in the world.
  glm::vec3 GetUIGoldPos() const;

  void OnEnemyBeKill(int killNum);
  void OnRefreshEnemyBloodUI(EnemyVo* vo);
  void OnRefreshEnemyDeath(EnemyVo* vo);
  void OnBeHitRed();
  void OnShowOrHideReload(bool isShow);
  // A shot at a screen point: the crosshair moves there (made from shootUIPoolList).
  void OnNewPlayerShootUI(glm::vec2 screenPoint);
  // The crosshair shown, or null.
  PlayerShootCom* ShootCom() const { return shootCom_; }

  // Disposes every bar shown (each goes back to the pool); at the end of every battle.
  static void DisposeAllEnemyBloodUI();
  // Returns the enemy's bar to the pool and forgets it; called by the bar's disposal.
  static void RemoveFromEnemyBloodDict(int enemyUniqueId);

  // Static, shared by all battles: bars by enemy id (not owned: the pool owns them), and the
  // pools (made on the first show). They end with the view, that is with the client.
  static std::unordered_map<int, EnemyBloodCom*> enemyBloodUIDict;
  static std::unique_ptr<ObjectPool<EnemyBloodCom>> enemyUIPoolList;
  static std::unique_ptr<ObjectPool<PlayerShootCom>> shootUIPoolList;

 private:
  PlayerShootCom* shootCom_ = nullptr;  // owned by shootUIPoolList
  void OnWinDelayDone();
  void OnBattleEndMsg(bool isSucc);
  // GAME_BATTLE_RESULT: opens PanelBattleResultSucc or PanelBattleResultFail (keep-last false).
  void OnBattleResult(bool isSucc);
};

}  // namespace game
