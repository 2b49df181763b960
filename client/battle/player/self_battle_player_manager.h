// The player in a battle: makes its record, model, controller and input object when the HUD
// shows, turns accepted touches into shots, applies enemy bullets' damage and takes it all
// down again when the battle ends. One module for the whole run; everything else per battle.
#pragma once

#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "client/battle/player/player_state_controller.h"
#include "client/battle/player/self_player_vo.h"
#include "client/core/singleton.h"
#include "client/resources/object_pool_iobservable.h"
#include "engine/core/handle.h"
#include "engine/rx/disposable.h"

namespace game {

class BulletVo;
class PlayerInputController;
class ShakeCamera;

class SelfBattlePlayerManager : public Singleton<SelfBattlePlayerManager> {
 public:
  SelfBattlePlayerManager();
  ~SelfBattlePlayerManager() override;
  void OnCreate() override;

  // A new record, the input object and the model request for this battle.
  void InitPlayer();
  // An accepted touch at a screen point (bottom-left origin).
  void OnTouchEnterScreen(const glm::vec2& screenPos);
  void OnTouchExitScreen();
  // The pending shot: the hit test at the last touch, then one round less.
  void ShowHitEffect();
  // An enemy bullet struck the player (damage of its row). Null does nothing.
  void PlayerBeHit(const BulletVo* bulletVo);
  void PlayerBeHit(const BulletVo& bulletVo) { PlayerBeHit(&bulletVo); }
  // The HUD's reload button.
  void PlayerChangeBullet();
  void PlayerDeath();
  // Starts the camera shake (a component added to the player's model on first use).
  void SetCritCameraFade();
  // The player model cannot be made (no row, no name, a load that failed): logs why, naming
  // the table, and ends the battle as lost later in the frame.
  void EndWithoutPlayer(const std::string& why);
  void EndBattleWithoutPlayer();
  bool IsNowCanAttak() const;
  // No controller, or reloading or resting behind cover.
  bool IdHideen() const;

  // Called on GAME_BATTLE_END: input object, pending shot, controller, record and model go.
  void Reset();
  void Dispose();
  void OnGameBattleEnd(bool isSucc);

  void SetObjectSource(ObjectPoolIObservable::GetGoObservableFunc source);
  PlayerInputController* GetInputController() const;

  glm::vec2 curAttackScenePos{0.0F};
  std::unique_ptr<PlayerStateController> stateMac;
  std::unique_ptr<ObjectPoolIObservable> playerGoPool;
  std::vector<eng::rx::Disposable> listIDispose;
  std::unique_ptr<SelfPlayerVo> curSelfPlayerVo;
  eng::Handle<eng::GameObject> playerInputController;  // the input object, destroyed by Reset
  eng::Handle<ShakeCamera> cameraShake;
};

}  // namespace game
