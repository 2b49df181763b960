// The battle HUD (see view_battle.h).
#include "client/ui/battle/view_battle.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app_settings/stage_settings.h"
#include "client/audio/audio_type.h"
#include "client/battle/actor/npc_interfaces.h"
#include "client/battle/effects/battle_sounds.h"
#include "client/battle/enemies/enemy_blood_com.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/enemies/enemy_vo.h"
#include "client/battle/flow/battle_end.h"
#include "client/battle/flow/time_manager.h"
#include "client/battle/hits/explosive_manager.h"
#include "client/battle/hits/tag_class.h"
#include "client/battle/player/player_shoot_com.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/core/callback.h"
#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/player/player_prefs_utils.h"
#include "client/player/proxy_player.h"
#include "client/ui/battle/panel_battle_result_fail.h"
#include "client/ui/battle/panel_battle_result_succ.h"
#include "client/ui/global_helper.h"
#include "client/ui/hint_manager.h"
#include "client/ui/views/str.h"
#include "client/utils/pos_helper.h"
#include "client/utils/ui_kit_extends.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/rx/frame_sources.h"
#include "engine/ui/ui_root.h"

namespace game {

// Drives the battle HUD from messages and from the player's reactive values. Show sets up the
// end-of-battle state, the player, enemies and explosives before the base show, then announces the
// start and plays the entry animation. Kill counts reach RefreshTarget, which starts a delayed win
// once the target is met; the end message then clears the enemy bars and the crosshair, and the
// result message opens a panel. Bars and crosshair come from static pools: disposing one returns
// it through a hook set when it was taken, so the pools must outlast what they lent.
std::unordered_map<int, EnemyBloodCom*> ViewBattle::enemyBloodUIDict;
std::unique_ptr<ObjectPool<EnemyBloodCom>> ViewBattle::enemyUIPoolList;
std::unique_ptr<ObjectPool<PlayerShootCom>> ViewBattle::shootUIPoolList;

namespace {
// The player's battle record of the running battle, or null.
SelfPlayerVo* CurPlayerVo() {
  // Tests HasInstance first, so a mere lookup does not go through Inst() when no manager exists.
  // The pointer returned is borrowed from curSelfPlayerVo and is valid only as long as that
  // record.
  if (!SelfBattlePlayerManager::HasInstance()) { return nullptr; }
  return SelfBattlePlayerManager::Inst()->curSelfPlayerVo.get();
}
}  // namespace

ViewBattle::ViewBattle() { CreateUI(); }

// The view lives for the run, so its end is the client's: the bars still shown are disposed
// (back into the pool) and the static pools go with it, before the modules their bars use.
ViewBattle::~ViewBattle() {
  // A view still shown at the end holds its message handlers and subscriptions: they go with
  // it, so nothing calls into it afterwards.
  if (MsgCenter::HasInstance()) {
    UnBindUI();
    ClearMsg();
  }
  // Disposal hands the crosshair back through its recover hook, so it has to happen while
  // shootUIPoolList still exists, ahead of the reset below.
  if (shootCom_ != nullptr && !shootCom_->IsDispose()) { shootCom_->Dispose(); }
  shootCom_ = nullptr;
  DisposeAllEnemyBloodUI();
  // Drops whatever entries the disposals left, because the map is static and its raw pointers
  // would dangle once the pool is reset.
  enemyBloodUIDict.clear();
  BattleEnd::Forget();
  enemyUIPoolList.reset();
  shootUIPoolList.reset();
}

void ViewBattle::InitOnlyOnce() {
  AbsSpecialView<UI_ViewBattle>::InitOnlyOnce();
  // An existing pool is kept: it is static, and replacing it would destroy bars that
  // enemyBloodUIDict may still point to.
  if (!enemyUIPoolList) { enemyUIPoolList = std::make_unique<ObjectPool<EnemyBloodCom>>(); }
  if (!shootUIPoolList) { shootUIPoolList = std::make_unique<ObjectPool<PlayerShootCom>>(); }
}

// [SECTION] show and hide

void ViewBattle::Show() {
  // The clock observes the start below; make sure it exists even when no state made it.
  TimeManager::Inst()->PreInit();
  const std::shared_ptr<VOLevel> level = ScenesManager::Inst()->GetLevelInfo();
  // Runs ahead of RefreshTarget below, which asks BattleEnd::IsEnded() before it schedules a win.
  // Without level information the battle begins with stage id 0.
  BattleEnd::Begin(level ? level->settingId : 0);

  // BindUI subscribes to whichever player record exists when it runs, so the player is set up
  // before the base show.
  SelfBattlePlayerManager::Inst()->InitPlayer();
  EnemyGenerateManager::Inst()->InitEnemies();
  ExplosiveManager::Inst()->InitExplosive();

  AbsSpecialView<UI_ViewBattle>::Show();
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_START);
  ScenesManager::Inst()->PlaySceneComingAnim(Action::Of(this, &ViewBattle::OnBattleStart, "OnBattleStart"));
  // Called directly and not from OnBattleStart, so the stage and target texts do not depend on the
  // entry animation reaching its end.
  RefreshTarget();

  listDisposes.push_back(MsgCenter::AAsObservable<int>(TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, this)
                             .Subscribe([this](const int&) {
                               // Played before the _ui check, so the coin is heard even when there
                               // is no UI to animate.
                               BattleSounds::Play2D(AudioIndex::AUDIO_FIGHT_COIN);
                               if (!_ui) { return; }
                               if (_ui->b_t_flash != nullptr) { UiKitExtends::PlayOnce(*_ui->b_t_flash); }
                               if (_ui->b_t_glod_font != nullptr) {
                                 UiKitExtends::PlayOnce(*_ui->b_t_glod_font);
                               }
                             }));
}

void ViewBattle::Hide() {
  // The recover hook returns the crosshair to the pool, and the pointer is cleared because the
  // pool may lend the same object again.
  if (shootCom_ != nullptr && !shootCom_->IsDispose()) { shootCom_->Dispose(); }
  shootCom_ = nullptr;
  if (_ui) {
    if (_ui->b_t_flash != nullptr) { _ui->b_t_flash->Stop(); }
    if (_ui->b_t_glod_font != nullptr) { _ui->b_t_glod_font->Stop(); }
  }
  AbsSpecialView<UI_ViewBattle>::Hide();
}

void ViewBattle::BindUI() {
  if (!_ui) { return; }
  if (SelfPlayerVo* vo = CurPlayerVo()) {
    // Kept with the view's subscriptions (not only the record's), so a hidden view never
    // writes into its texts.
    listDisposes.push_back(vo->bulletCnt.Subscribe([this, vo](const int& cnt) {
      if (_ui->b_txt_bullet != nullptr) {
        // The magazine size is read at each change of the round count, so a new size appears in
        // the text only when bulletCnt next changes.
        _ui->b_txt_bullet->SetText(LogW::Format(STR::Total_Cur_Num_Format, cnt, vo->GetMagazineSize()));
      }
    }));
    listDisposes.push_back(vo->curHp.Subscribe([this, vo](const int& hp) {
      if (_ui->b_txt_hp != nullptr) { _ui->b_txt_hp->SetText(std::to_string(hp)); }
      const int total = vo->GetTotalHP();
      if (_ui->b_prg_hp != nullptr) {
        // The bar takes a percentage: 30 of 120 health gives 25. The casts avoid integer division,
        // which would give 0 for anything below full health, and a total of 0 shows an empty bar
        // instead of dividing by zero.
        _ui->b_prg_hp->SetValue(total > 0 ? static_cast<double>(hp) / static_cast<double>(total) * 100.0
                                          : 0.0);
      }
    }));
  }
  if (VOPlayer* player = ProxyPlayer::Inst()->VOPlayer()) {
    listDisposes.push_back(player->gold.Subscribe([this](const int& gold) {
      if (_ui->b_txt_gold != nullptr) { _ui->b_txt_gold->SetText(std::to_string(gold)); }
    }));
  }
  if (_ui->b_btn_bullet != nullptr) {
    auto token = _ui->b_btn_bullet->OnClick([] { SelfBattlePlayerManager::Inst()->PlayerChangeBullet(); });
    // The disposable holds the button weakly: it neither keeps the button alive nor touches one
    // already destroyed. Disconnecting matters because each further BindUI connects again, and
    // leftover handlers would make one tap change the magazine several times.
    std::weak_ptr<eng::ui::UIObject> weak = _ui->b_btn_bullet->shared_from_this();
    listDisposes.push_back(eng::rx::MakeDisposable([weak, token] {
      if (auto b = weak.lock()) { b->onClick.Disconnect(token); }
    }));
  }
}

// Every id registered here must also be listed in ClearMsg, or its handler would outlive the
// registration period. AG is used for the two handlers that return a value, IsInUnTouchArea and
// GetUIGoldPos; the rest go through A.
void ViewBattle::InitMsg() {
  using Ids = TypeMsgIds;
  MsgCenter::A(Ids::BATTLE_ENEMY_BE_KILL, this, this, &ViewBattle::OnEnemyBeKill, "OnEnemyBeKill");
  MsgCenter::A(Ids::UI_TARGET_REFRESH, this, this, &ViewBattle::RefreshTarget, "RefreshTarget");
  MsgCenter::AG(Ids::GET_IGNORE_UI_GAMEOBJECT, this, this, &ViewBattle::IsInUnTouchArea, "IsInUnTouchArea");
  MsgCenter::A(Ids::UI_REFRESH_ENEMY_BLOOD_UI, this, this, &ViewBattle::OnRefreshEnemyBloodUI,
               "OnRefreshEnemyBloodUI");
  MsgCenter::A(Ids::UI_REFRESH_ENEMY_DEATH, this, this, &ViewBattle::OnRefreshEnemyDeath,
               "OnRefreshEnemyDeath");
  MsgCenter::A(Ids::UI_REFRESH_BE_HIT_RED, this, this, &ViewBattle::OnBeHitRed, "OnBeHitRed");
  MsgCenter::A(Ids::UI_SHOW_OR_HIDE_RELOAD, this, this, &ViewBattle::OnShowOrHideReload,
               "OnShowOrHideReload");
  MsgCenter::AG(Ids::BATTLE_GET_UI_GOLD_POS, this, this, &ViewBattle::GetUIGoldPos, "GetUIGoldPos");
  // The handler ignores the time it is given. As a lambda has no method pointer to go with the
  // object, it is registered under a token made from this and 1.
  MsgCenter::A(
      Ids::UI_TIME_REFRESH, this, CallbackId::Token(this, 1), [](int) {}, "OnTimeRefresh");
  MsgCenter::A(Ids::UI_NEW_PLAYER_SHOOT_UI, this, this, &ViewBattle::OnNewPlayerShootUI,
               "OnNewPlayerShootUI");
  MsgCenter::A(Ids::GAME_BATTLE_RESULT, this, this, &ViewBattle::OnBattleResult, "OnBattleResult");
  MsgCenter::A(Ids::GAME_BATTLE_END, this, this, &ViewBattle::OnBattleEndMsg, "OnBattleEndMsg");
}

void ViewBattle::ClearMsg() {
  using Ids = TypeMsgIds;
  for (std::string_view id :
       {Ids::BATTLE_ENEMY_BE_KILL, Ids::UI_TARGET_REFRESH, Ids::GET_IGNORE_UI_GAMEOBJECT,
        Ids::UI_REFRESH_ENEMY_BLOOD_UI, Ids::UI_REFRESH_ENEMY_DEATH, Ids::UI_REFRESH_BE_HIT_RED,
        Ids::UI_SHOW_OR_HIDE_RELOAD, Ids::BATTLE_GET_UI_GOLD_POS, Ids::UI_TIME_REFRESH,
        Ids::UI_NEW_PLAYER_SHOOT_UI, Ids::GAME_BATTLE_RESULT, Ids::GAME_BATTLE_END}) {
    // Removal takes the id and the owner alone, so the time handler with its special token needs
    // no separate case.
    MsgCenter::R(id, this);
  }
}

// [SECTION] target and the win

void ViewBattle::RefreshTarget() {
  const std::shared_ptr<VOLevel> level = ScenesManager::Inst()->GetLevelInfo();
  // A null level and a level without a table row both end up as a null row, so one test covers
  // them and level can be dereferenced freely after it.
  const AppSettings::StageSetting* row = level ? level->GetSetting() : nullptr;
  // Without a row there is no target: the texts keep what they showed and no win is scheduled.
  if (row == nullptr) {
    LogW::Error("ViewBattle: stage {0} is not in stage.k; no target to show", level ? level->settingId : 0);
    return;
  }
  const int target = row->target_enemy_num;
  if (_ui && _ui->b_txt_stage != nullptr) {
    _ui->b_txt_stage->SetText(LogW::Format(STR::Stage_Num, level->settingId));
  }
  const SelfPlayerVo* vo = CurPlayerVo();
  // With no player record the kills count as 0, so the text reads for example "0/20".
  const int kills = vo != nullptr ? vo->hasKillNum : 0;
  if (_ui && _ui->b_txt_target != nullptr) {
    _ui->b_txt_target->SetText(std::to_string(kills) + "/" + std::to_string(target));
  }
  // With a target of 20, the refresh at 19 kills does nothing and the one at 20 starts the
  // countdown. A refresh at 21 starts another one if the battle has not ended by then, which is
  // why OnWinDelayDone must tolerate repeats. A target of 0 is met by the very first refresh.
  if (kills >= target && !BattleEnd::IsEnded()) {
    // The 60th frame update from now; dropped with the view's subscriptions when it hides first.
    listDisposes.push_back(eng::rx::EveryUpdate()
                               .Take(kWinDelayFrames)
                               .Subscribe([](const int64_t&) {}, {}, [this] { OnWinDelayDone(); }));
  }
}

void ViewBattle::OnWinDelayDone() {
  // Only the first outcome of a battle counts: a second delayed win, or a win after the
  // player's death, opens nothing and sends nothing.
  BattleEnd::End(true);
}

void ViewBattle::OnBattleEndMsg(bool isSucc) {
  // Marked before the clean-up, as RefreshTarget relies on BattleEnd to know that no further win
  // should be scheduled.
  BattleEnd::MarkEnded(isSucc);
  DisposeAllEnemyBloodUI();
  // The pointer stays set here, unlike in Hide; OnNewPlayerShootUI tests IsDispose() and takes
  // another crosshair from the pool when needed.
  if (shootCom_ != nullptr && !shootCom_->IsDispose()) { shootCom_->Dispose(); }
}

// [SECTION] crosshair

void ViewBattle::OnNewPlayerShootUI(glm::vec2 screenPoint) {
  // One crosshair, at the finger for every shot while raised; it fades after the configured
  // whole seconds without a shot.
  if (!_ui || !shootUIPoolList) { return; }
  // While the crosshair is still up, a further shot skips this block and just calls Init with the
  // new point, so rapid fire neither takes more objects nor adds more children.
  if (shootCom_ == nullptr || shootCom_->IsDispose()) {
    shootCom_ = shootUIPoolList->Get();
    shootCom_->recover = [](PlayerShootCom* com) {
      // The pool is looked up when the hook runs, not captured, so a disposal after the pool has
      // been reset does nothing here.
      if (shootUIPoolList) { shootUIPoolList->Recover(com); }
    };
    if (_ui->b_com_effectParent != nullptr && shootCom_->GetCom()) {
      // The crosshair sits under the finger; if it were touchable, the hit test in IsInUnTouchArea
      // would find it and count the touch as the HUD's.
      shootCom_->GetCom()->SetTouchable(false);
      _ui->b_com_effectParent->AddChild(shootCom_->GetCom());
    }
  }
  shootCom_->Init(screenPoint);
  if (auto com = shootCom_->GetCom(); com && com->b_t_anim != nullptr) {
    UiKitExtends::PlayOnce(*com->b_t_anim);
  }
}

void ViewBattle::DisposeAllEnemyBloodUI() {
  // Enemy ids start at 1 again next battle: a bar left shown would follow another enemy.
  std::vector<EnemyBloodCom*> shown;
  // The bars are copied out first because each Dispose leads to RemoveFromEnemyBloodDict, which
  // erases from this map and would invalidate the iterator of a loop running over it.
  for (const auto& [id, bar] : enemyBloodUIDict) { shown.push_back(bar); }
  for (EnemyBloodCom* bar : shown) { bar->Dispose(); }
}

void ViewBattle::OnBattleResult(bool isSucc) {
  // The battle code only announces its outcome; the panels belong to the HUD.
  if (isSucc) {
    GlobalHelper::OpenPanel<PanelBattleResultSucc>({}, false);
  } else {
    GlobalHelper::OpenPanel<PanelBattleResultFail>({}, false);
  }
}

// [SECTION] battle start, no-touch area and gold

void ViewBattle::OnBattleStart() {
  if (!_ui) { return; }
  eng::ui::UILoader* area = _ui->b_lad_unTouchArea;
  if (area != nullptr && area->parent() != nullptr) {
    // The two markers are independent: if one is missing from the scene, the area keeps its former
    // position on that axis.
    if (eng::GameObject* up = eng::GameObject::FindWithTag(TagClass::touchLimitUp)) {
      const eng::ui::Vec2 p =
          PosHelper::GetUiLocalPosBy3DWorldPos(up->transform().position(), *area->parent());
      // Shifts by half the height so that an edge, not the middle, meets the marker, in keeping
      // with IsInUnTouchRect, which treats the area's point as its centre. A marker at y 400 and a
      // height of 100 give 450.
      area->SetY(p.y + area->height() * 0.5F);
    }
    if (eng::GameObject* right = eng::GameObject::FindWithTag(TagClass::touchLimitRight)) {
      const eng::ui::Vec2 p =
          PosHelper::GetUiLocalPosBy3DWorldPos(right->transform().position(), *area->parent());
      // The shift goes the other way here: a marker at x 600 and a width of 200 give 500.
      area->SetX(p.x - area->width() * 0.5F);
    }
  }
  if (_ui->b_com_reload != nullptr) { _ui->b_com_reload->SetVisible(false); }
  ShowHoldHintOnce();
}

void ViewBattle::ShowHoldHintOnce() {
  // Only where hints can be shown (the lobby has set them up); the flag is set once shown.
  if (!HintManager::HasInstance() || HintManager::Inst()->hintContainer == nullptr) { return; }
  // A key that was never stored reads as the default 0, which counts as not yet shown.
  if (PlayerPrefsUtils::GetInt(kHoldHintShownKey, 0) != 0) { return; }
  GlobalHelper::Hint(std::string(STR::Hint_Hold_To_Fire));
  PlayerPrefsUtils::SetInt(kHoldHintShownKey, 1);
}

bool ViewBattle::IsInUnTouchArea(const glm::vec2& screenPoint) const {
  if (!_ui) { return false; }
  // Any touchable control under the finger (the gear, RELOAD, the health bar, the gold
  // counter, a popup over the battle) takes the touch, wherever the art puts it.
  const eng::ui::UIRoot& ui_root = eng::ui::UIRoot::Inst();
  // The screen point is converted to the UI's global space before the hit test, whereas
  // IsInUnTouchRect compares in screen space and gets the point unconverted.
  if (ui_root.HitTest(ui_root.ScreenToGlobal({screenPoint.x, screenPoint.y})) != nullptr) { return true; }
  return IsInUnTouchRect(screenPoint);
}

bool ViewBattle::IsInUnTouchRect(const glm::vec2& screenPoint) const {
  if (!_ui || _ui->b_lad_unTouchArea == nullptr) { return false; }
  const eng::ui::UILoader& area = *_ui->b_lad_unTouchArea;
  const eng::ui::Vec2 centre = PosHelper::GetUiObjectScreenPoint(area);
  const eng::ui::UIRoot& root = eng::ui::UIRoot::Inst();
  // Brings the area's size from UI units to screen pixels. A width of 200 at a root scale of 1.5
  // gives a half width of 150, so with the centre at x 900 touches from 750 to 1050 are inside.
  const float half_w = area.width() * root.scaleX() * 0.5F;
  const float half_h = area.height() * root.scaleY() * 0.5F;
  return std::abs(screenPoint.x - centre.x) <= half_w && std::abs(screenPoint.y - centre.y) <= half_h;
}

glm::vec3 ViewBattle::GetUIGoldPos() const {
  eng::Camera* cam = eng::Camera::main();
  // Callers get the world origin when no end point can be worked out. The log names the camera
  // first if both are missing, and names b_lad_goldEndPos also when the whole UI is absent.
  if (!_ui || _ui->b_lad_goldEndPos == nullptr || cam == nullptr) {
    LogW::Error("ViewBattle: no gold end point (missing {0})",
                cam == nullptr ? "main camera" : "b_lad_goldEndPos");
    return glm::vec3(0.0F);
  }
  const eng::ui::Vec2 global = UiKitExtends::GetXYGlobal(*_ui->b_lad_goldEndPos);
  const eng::ui::Vec2 screen = eng::ui::UIRoot::Inst().GlobalToScreen(global);
  // The camera's local x serves as the depth of the projection, which is its distance to the plane
  // x = 0 when it looks straight along that axis.
  const float depth = cam->transform().localPosition().x;
  const glm::vec3 world = cam->ScreenToWorldPoint(glm::vec3(screen.x, screen.y, depth));
  float x = world.x;
  // The projected x is replaced by that of the gold's parent, so the end point lies in the plane
  // of the flying gold. Without a parent the projected x stays.
  if (eng::Transform* gold = ScenesManager::Inst()->GetGo3DParent(Go3DType::Gold)) { x = gold->position().x; }
  return {x, world.y, world.z};
}

// [SECTION] kill announcement, flashes, reload

void ViewBattle::OnEnemyBeKill(int killNum) {
  if (!_ui || _ui->b_com_kill == nullptr) { return; }
  UI_ComKillIconEffect& kill = *_ui->b_com_kill;
  kill.SetVisible(true);
  if (kill.b_t_show != nullptr) { UiKitExtends::PlayOnce(*kill.b_t_show); }
  if (kill.b_txt_killNum != nullptr) {
    kill.b_txt_killNum->SetText(LogW::Format(STR::Format_Kill_Num, killNum));
  }
}

void ViewBattle::OnBeHitRed() {
  if (_ui && _ui->b_t_red != nullptr) { UiKitExtends::PlayOnce(*_ui->b_t_red); }
}

void ViewBattle::OnShowOrHideReload(bool isShow) {
  if (_ui && _ui->b_com_reload != nullptr) { _ui->b_com_reload->SetVisible(isShow); }
}

// [SECTION] enemy health bars

void ViewBattle::OnRefreshEnemyBloodUI(EnemyVo* vo) {
  if (vo == nullptr || !enemyUIPoolList) { return; }
  const int id = vo->GetUniqueId();
  EnemyBloodCom* bar = nullptr;
  if (auto it = enemyBloodUIDict.find(id); it != enemyBloodUIDict.end()) {
    bar = it->second;
  } else {
    bar = enemyUIPoolList->Get();
    // Disposing the bar calls this with the enemy's id, which removes the map entry and returns
    // the bar to the pool. It is set whenever a bar is taken, before anything can dispose it.
    bar->onDispose = &ViewBattle::RemoveFromEnemyBloodDict;
    if (_ui && _ui->b_com_effectParent != nullptr && bar->GetCom()) {
      _ui->b_com_effectParent->AddChild(bar->GetCom());
    }
    // Stored before RefreshUI, so a disposal from here on finds the entry and can return the bar.
    enemyBloodUIDict[id] = bar;
  }
  bar->RefreshUI(vo);
}

void ViewBattle::OnRefreshEnemyDeath(EnemyVo* vo) {
  if (vo == nullptr) { return; }
  if (auto it = enemyBloodUIDict.find(vo->GetUniqueId()); it != enemyBloodUIDict.end()) {
    // An enemy that never got a bar has no entry and is skipped. Disposal erases the entry, so the
    // iterator must not be used after this call.
    it->second->Dispose();
  }
}

void ViewBattle::RemoveFromEnemyBloodDict(int enemyUniqueId) {
  auto it = enemyBloodUIDict.find(enemyUniqueId);
  // An id already removed ends here, so a repeated disposal cannot put the same bar into the pool
  // twice.
  if (it == enemyBloodUIDict.end()) { return; }
  // The pointer is copied out because the erase below invalidates the iterator.
  EnemyBloodCom* bar = it->second;
  enemyBloodUIDict.erase(it);
  if (enemyUIPoolList) { enemyUIPoolList->Recover(bar); }
}

}  // namespace game
