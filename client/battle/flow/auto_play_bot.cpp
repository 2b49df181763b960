// The auto-play bot (see auto_play_bot.h). It reads the battle's records the way a player reads
// the screen and never calls the game's input handlers directly.
#include "client/battle/flow/auto_play_bot.h"

#include <limits>

#include "app_settings/explosive_settings.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/enemies/enemy_vo.h"
#include "client/battle/flow/battle_end.h"
#include "client/battle/hits/explosive_manager.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/rx/frame_sources.h"

namespace game {

namespace {

// The middle of an object's first enabled collider (the part the shot's ray must meet), else a
// point at chest height above its origin.
glm::vec3 AimPointOf(const eng::GameObject& go) {
  for (eng::Collider* c : go.GetComponentsInChildren<eng::Collider>()) {
    if (c != nullptr && c->enabled()) { return c->bounds().center; }
  }
  return go.transform().position() + glm::vec3(0.0F, 0.9F, 0.0F);
}

bool IsAlive(const EnemyVo& vo) {
  const eng::GameObject* go = vo.GetSelfGo();
  return !vo.GetIsDeath() && vo.curHp > 0 && go != nullptr && go->activeInHierarchy();
}

}  // namespace

AutoPlayBot::~AutoPlayBot() { Detach(); }

void AutoPlayBot::Attach(eng::Engine* engine, bool selfUpdate) {
  Detach();
  engine_ = engine;
  if (engine_ != nullptr && selfUpdate) {
    frames_ = eng::rx::EveryUpdate().Subscribe([this](const int64_t&) { Update(); });
  }
}

void AutoPlayBot::Detach() {
  if (frames_) { frames_->Dispose(); }
  frames_ = nullptr;
  Release();
  engine_ = nullptr;
}

void AutoPlayBot::Enable(bool enabled) {
  enabled_ = enabled;
  if (!enabled_) { Release(); }
}

void AutoPlayBot::Press(const glm::vec2& point) {
  if (engine_ == nullptr) { return; }
  if (touch_) {
    engine_->input().MovePointer(point);
  } else {
    engine_->input().SetPointer(true, point);
  }
  touch_ = point;
}

void AutoPlayBot::Release() {
  if (engine_ != nullptr && touch_) {
    engine_->input().SetPointer(false, *touch_);
    waitFrames_ = kLiftFrames;
  }
  touch_.reset();
}

std::optional<glm::vec2> AutoPlayBot::ChooseTarget() const {
  eng::Camera* cam = eng::Camera::main();
  if (cam == nullptr || engine_ == nullptr || !EnemyGenerateManager::HasInstance()) { return std::nullopt; }
  const eng::Screen& screen = engine_->screen();

  // A point the shot can use: in front of the camera, on screen and outside the HUD's
  // no-touch area (a touch there is ignored by the game).
  auto usable = [&](const glm::vec3& world) -> std::optional<glm::vec2> {
    const glm::vec3 sp = cam->WorldToScreenPoint(world);
    if (sp.z <= 0.0F || sp.x < 0.0F || sp.y < 0.0F || sp.x > static_cast<float>(screen.width) ||
        sp.y > static_cast<float>(screen.height)) {
      return std::nullopt;
    }
    const glm::vec2 p(sp.x, sp.y);
    if (MsgCenter::G<bool>(TypeMsgIds::GET_IGNORE_UI_GAMEOBJECT, MsgArgs{p})) { return std::nullopt; }
    return p;
  };

  const auto& enemies = EnemyGenerateManager::Inst()->enemiesVoDict;

  // An explosive whose blast reaches several living enemies is worth more than one shot.
  if (ExplosiveManager::HasInstance()) {
    for (const auto& [id, ex] : ExplosiveManager::Inst()->voDict) {
      const eng::GameObject* go = ex ? ex->GetSelfGo() : nullptr;
      const AppSettings::ExplosiveSetting* row = ex ? ex->GetSetting() : nullptr;
      if (go == nullptr || row == nullptr || !go->activeInHierarchy()) { continue; }
      const glm::vec3 c = go->transform().position();
      const float r2 = row->explosive_range * row->explosive_range;
      int reached = 0;
      for (const auto& [eid, vo] : enemies) {
        if (!vo || !IsAlive(*vo)) { continue; }
        const glm::vec3 e = vo->GetSelfGo()->transform().position();
        const float dx = e.x - c.x;
        const float dz = e.z - c.z;
        if (dx * dx + dz * dz <= r2) { ++reached; }
      }
      if (reached >= kMinEnemiesForExplosive) {
        if (auto p = usable(AimPointOf(*go))) { return p; }
      }
    }
  }

  // Otherwise the living enemy with the least health left (the quickest kill).
  std::optional<glm::vec2> best;
  int best_hp = std::numeric_limits<int>::max();
  for (const auto& [id, vo] : enemies) {
    if (!vo || !IsAlive(*vo) || vo->curHp >= best_hp) { continue; }
    if (auto p = usable(AimPointOf(*vo->GetSelfGo()))) {
      best = p;
      best_hp = vo->curHp;
    }
  }
  return best;
}

void AutoPlayBot::Update() {
  if (engine_ == nullptr) { return; }
  if (!enabled_ || BattleEnd::IsEnded() || !SelfBattlePlayerManager::HasInstance()) {
    Release();
    return;
  }
  SelfBattlePlayerManager* pm = SelfBattlePlayerManager::Inst();
  const SelfPlayerVo* vo = pm->curSelfPlayerVo.get();
  const PlayerStateController* ctrl = pm->stateMac.get();
  if (vo == nullptr || ctrl == nullptr || ctrl->IsDispose()) {
    Release();
    return;
  }

  if (touch_) {
    // Empty magazine or reloading: let go, so the character ducks and reloads.
    if (vo->bulletCnt.Value() <= 0 || ctrl->IsNowInChangeBullet()) {
      Release();
      return;
    }
    // Follow the target (enemies move); with none left, let go.
    if (auto p = ChooseTarget()) {
      Press(*p);
    } else {
      Release();
    }
    return;
  }

  if (waitFrames_ > 0) {
    --waitFrames_;
    return;
  }
  // Aim again once the character is back in cover with rounds (a touch while it ducks or
  // reloads does nothing in the game anyway).
  if (vo->bulletCnt.Value() <= 0 || ctrl->IsNowInChangeBullet() || ctrl->IsNowInDowning()) { return; }
  if (auto p = ChooseTarget()) { Press(*p); }
}

}  // namespace game
