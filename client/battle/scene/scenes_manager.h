// The stage's scene object and what hangs on it: loads the current stage's scene prefab once
// (at world (-1000, 0, 0)), gives each kind of battle object a group object under it, moves
// the main camera between the stage's near and far positions and plays the camera's entry
// clip. The scene object and its groups persist between battles; a stage that names another
// scene prefab replaces the scene object (its groups go with it).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "client/battle/scene/camera_move_type.h"
#include "client/core/callback.h"
#include "client/core/singleton.h"
#include "client/player/vo_level.h"
#include "client/resources/go_3d_type.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/tween/tween.h"

namespace game {

class ScenesManager : public Singleton<ScenesManager> {
 public:
  static constexpr glm::vec3 sceneStartPos{-1000.0F, 0.0F, 0.0F};
  static constexpr float kCameraMoveSeconds = 0.2F;

  ScenesManager() = default;
  ScenesManager(const ScenesManager&) = delete;
  ScenesManager& operator=(const ScenesManager&) = delete;
  ~ScenesManager() override;

  // The current level of the player record (also kept as curLevelInfo); null without a record.
  std::shared_ptr<VOLevel> GetLevelInfo();

  // Makes the current stage's scene object present and active, then calls loadComplete once.
  // A call while the scene loads joins that load (one scene object is made). A stage row or
  // prefab that cannot be found is logged and the callbacks are dropped.
  void LoadScene(std::function<void()> loadComplete);

  // The group object for a kind of battle object, made on first use under the scene object
  // (at its origin); null, with an error, while there is no scene object.
  eng::Transform* GetGo3DParent(Go3DType goType);

  // A running move jumps to its end first; ToNear goes to camera_near_pos, anything else to
  // camera_far_pos, over 0.2 s.
  void PlayCameraMoveAnim(CameraMoveType cameraMoveType);

  // Plays the main camera's default clip and calls back after whole seconds of (length + 0.2).
  // Without a scene object nothing happens and the callback never runs.
  void PlaySceneComingAnim(const Action& callback);
  void PlaySceneComingAnim(std::function<void()> callback);

  // Completes a running camera move, forgets the groups and destroys the scene object.
  void Dispose();

  eng::GameObject* sceneGo() const { return sceneGo_.Get(); }
  // The prefab name the scene object was made from; empty without one.
  const std::string& sceneName() const { return sceneName_; }
  bool IsLoading() const { return loading_; }
  const eng::tween::TweenPtr& cameraMoveTweener() const { return cameraMoveTweener_; }

  std::shared_ptr<VOLevel> curLevelInfo;

 private:
  void OnSceneLoaded(const std::string& name, uint64_t generation);
  void OnSceneError(const std::string& name, uint64_t generation);
  void KillCameraMove();
  void DropScene();

  eng::Handle<eng::GameObject> sceneGo_;
  std::string sceneName_;
  std::map<Go3DType, eng::Handle<eng::GameObject>> go3dParentTransDict_;
  eng::tween::TweenPtr cameraMoveTweener_;
  std::vector<std::function<void()>> pending_;  // callers waiting for the scene being loaded
  bool loading_ = false;
  uint64_t generation_ = 0;  // bumped by Dispose, so a late completion is ignored
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// "Player", "Enemies", ... (the group objects' names).
std::string Go3DTypeName(Go3DType type);

}  // namespace game
