// Scene object loading and replacement, group objects, camera moves and the entry clip.
#include "client/battle/scene/scenes_manager.h"

#include <utility>

#include "app_settings/stage_settings.h"
#include "client/diagnostics/log_w.h"
#include "client/player/proxy_player.h"
#include "client/player/vo_player.h"
#include "client/resources/res_manager.h"
#include "client/resources/runtime_res_load_manager.h"
#include "client/timing/schedule_manager.h"
#include "client/utils/pos_helper_config.h"
#include "engine/anim/animation.h"
#include "engine/render/camera.h"
#include "engine/tween/scene_tweens.h"

namespace game {

// Loads one scene object at a time through an asynchronous request and hangs named group objects
// under it. LoadScene queues callbacks in pending_ while loading_ is set, and OnSceneLoaded or
// OnSceneError empties that queue. Each request carries the generation it began with, so an answer
// arriving after Dispose is dropped. The stage row, read afresh through GetLevelInfo, selects the
// prefab and the camera positions. Groups need a loaded scene object, so GetGo3DParent is useful
// from the load callback onward.
std::string Go3DTypeName(Go3DType type) {
  switch (type) {
    case Go3DType::None:
      return "None";
    case Go3DType::Player:
      return "Player";
    case Go3DType::Enemies:
      return "Enemies";
    case Go3DType::Bullets:
      return "Bullets";
    case Go3DType::Effects:
      return "Effects";
    case Go3DType::Gold:
      return "Gold";
    case Go3DType::Explosive:
      return "Explosive";
  }
  // A value outside the enum still gets a readable name: 42 becomes "Go3DType(42)".
  return "Go3DType(" + std::to_string(static_cast<int>(type)) + ")";
}

// Only the camera move is finished here; the scene object is destroyed through DropScene.
ScenesManager::~ScenesManager() { KillCameraMove(); }

std::shared_ptr<VOLevel> ScenesManager::GetLevelInfo() {
  game::VOPlayer* player = ProxyPlayer::Inst()->VOPlayer();
  // Looked up again on every call, so a change of level in the player record is picked up and
  // curLevelInfo follows it.
  curLevelInfo = player == nullptr ? nullptr : player->levelInfo.Value();
  return curLevelInfo;
}

void ScenesManager::LoadScene(std::function<void()> loadComplete) {
  const std::shared_ptr<VOLevel> level = GetLevelInfo();
  const AppSettings::StageSetting* row = level == nullptr ? nullptr : level->GetSetting();
  if (row == nullptr) {
    LogW::Error("ScenesManager.LoadScene: stage {0} is not in stage.k",
                level == nullptr ? 0 : level->settingId);
    return;
  }
  const std::string& name = row->scene_prefab;
  // The old scene goes only when the stage names a different prefab; the same name keeps the
  // object and its groups for reuse.
  if (!loading_ && sceneGo_ && sceneName_ != name) { DropScene(); }
  // A scene that is already present is reactivated and the callback runs before this call returns.
  if (eng::GameObject* go = sceneGo_.Get(); go != nullptr && !loading_) {
    go->SetActive(true);
    if (loadComplete) { loadComplete(); }
    return;
  }
  if (loadComplete) { pending_.push_back(std::move(loadComplete)); }
  if (loading_) { return; }
  if (name.empty()) {
    LogW::Error("ScenesManager.LoadScene: stage {0} names no scene_prefab", row->id);
    // The callback was queued just above, so it has to be dropped here or the next successful load
    // would run it.
    pending_.clear();
    return;
  }
  loading_ = true;
  // Two guards cover a late answer: the weak pointer shows that the manager was destroyed, and is
  // tested before this is touched; the generation shows that Dispose ran in between.
  const uint64_t generation = generation_;
  std::weak_ptr<int> alive = alive_;
  // A cached prefab answers inside this call, so the flags above are set first.
  RuntimeResLoadManager::Inst()->GetSceneRes(
      name,
      [this, alive, name, generation](const ResObject&) {
        if (!alive.expired()) { OnSceneLoaded(name, generation); }
      },
      [this, alive, name, generation](const ResObject&) {
        if (!alive.expired()) { OnSceneError(name, generation); }
      });
}

void ScenesManager::OnSceneLoaded(const std::string& name, uint64_t generation) {
  if (generation != generation_) { return; }
  loading_ = false;
  // The queue is emptied before any callback runs, so a callback may call LoadScene again without
  // changing the list being walked.
  auto callbacks = std::move(pending_);
  pending_.clear();
  eng::GameObject* go = ResManager::Inst()->GetNewPrefabGO(name, ResLoadType::Scene);
  if (go == nullptr) {
    LogW::Error("ScenesManager.LoadScene: the scene prefab '{0}' could not be instanced", name);
    return;
  }
  go->transform().SetPosition(sceneStartPos);
  go->SetActive(true);
  // Set before the callbacks run, so they can already ask for groups under the new scene.
  sceneGo_ = go;
  sceneName_ = name;
  for (auto& cb : callbacks) { cb(); }
}

void ScenesManager::OnSceneError(const std::string& name, uint64_t generation) {
  if (generation != generation_) { return; }
  loading_ = false;
  const size_t waiting = pending_.size();
  pending_.clear();
  LogW::Error(
      "ScenesManager.LoadScene: the scene prefab '{0}' could not be loaded ({1} waiting callers dropped)",
      name, waiting);
}

eng::Transform* ScenesManager::GetGo3DParent(Go3DType goType) {
  if (auto it = go3dParentTransDict_.find(goType); it != go3dParentTransDict_.end()) {
    // A remembered group may have been destroyed in the meantime; its handle then gives null and a
    // new group takes its place in the map.
    if (eng::GameObject* group = it->second.Get()) { return &group->transform(); }
  }
  eng::GameObject* scene = sceneGo_.Get();
  if (scene == nullptr) {
    LogW::Error("ScenesManager.GetGo3DParent({0}): there is no scene object", Go3DTypeName(goType));
    return nullptr;
  }
  eng::GameObject* group = eng::GameObject::Create(Go3DTypeName(goType));
  group->transform().SetParent(&scene->transform(), false);
  go3dParentTransDict_[goType] = group;
  return &group->transform();
}

void ScenesManager::PlayCameraMoveAnim(CameraMoveType cameraMoveType) {
  // Done before the checks below, so an earlier move is completed even when no new one can start.
  KillCameraMove();
  const std::shared_ptr<VOLevel> level = GetLevelInfo();
  const AppSettings::StageSetting* row = level == nullptr ? nullptr : level->GetSetting();
  if (row == nullptr) { return; }
  eng::Camera* camera = eng::Camera::main();
  if (camera == nullptr) {
    LogW::Warning("ScenesManager.PlayCameraMoveAnim: there is no main camera");
    return;
  }
  const glm::vec3 far = PosHelperConfig::GetVector3ByFloatArrConfig(row->camera_far_pos);
  const glm::vec3 near = PosHelperConfig::GetVector3ByFloatArrConfig(row->camera_near_pos);
  const glm::vec3 to = cameraMoveType == CameraMoveType::ToNear ? near : far;
  cameraMoveTweener_ = eng::tween::DOLocalMove(camera->transform(), to, kCameraMoveSeconds);
}

void ScenesManager::PlaySceneComingAnim(const Action& callback) {
  if (!sceneGo_) { return; }
  float length = 0.0F;
  eng::Camera* camera = eng::Camera::main();
  eng::Animation* anim = camera == nullptr ? nullptr : camera->gameObject()->GetComponent<eng::Animation>();
  if (anim != nullptr && anim->clip() != nullptr) {
    length = anim->clip()->length;
    anim->Play();
  } else {
    LogW::Warning("ScenesManager.PlaySceneComingAnim: the main camera has no entry clip");
  }
  // Whole seconds: a 1.7 s clip waits 1000 ms.
  const int delay = static_cast<int>(length + 0.2F) * 1000;
  // Without a clip the length is 0 and 0.2 truncates to a delay of 0 ms; the callback still goes
  // through the scheduler and is not called directly.
  if (callback) { ScheduleManager::Inst()->Once(delay, callback); }
}

void ScenesManager::PlaySceneComingAnim(std::function<void()> callback) {
  // An empty function becomes an empty Action, so the clip still plays but nothing is scheduled.
  if (!callback) {
    PlaySceneComingAnim(Action{});
    return;
  }
  PlaySceneComingAnim(Action::Token(this, 1, std::move(callback), "ScenesManager.SceneComing"));
}

void ScenesManager::KillCameraMove() {
  if (cameraMoveTweener_ && cameraMoveTweener_->IsActive()) { cameraMoveTweener_->Kill(true); }
  cameraMoveTweener_.reset();
}

void ScenesManager::DropScene() {
  KillCameraMove();
  // The groups are children of the scene object and go with it, so their handles are forgotten
  // too.
  go3dParentTransDict_.clear();
  if (eng::GameObject* go = sceneGo_.Get()) {
    go->SetActive(false);  // gone from the frame at once; destroyed at its end
    eng::GameObject::Destroy(go);
  }
  sceneGo_ = {};
  sceneName_.clear();
}

void ScenesManager::Dispose() {
  // A load begun at generation 0 no longer matches once this makes it 1. Its late answer therefore
  // cannot clear the loading flag or take the callbacks of a newer load that started at 1.
  ++generation_;
  loading_ = false;
  pending_.clear();
  DropScene();
}

}  // namespace game
