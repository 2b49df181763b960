// The hit tint: set, then cleared by a scheduler timer that holds only a handle.
#include "client/battle/effects/be_hit_shader_helper.h"

#include "client/core/callback.h"
#include "client/timing/schedule_manager.h"
#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace game {

namespace {
// The timer names this helper by address and a fixed token, so a second hit re-times it; the
// call itself goes through a handle, so a helper destroyed meanwhile is not touched.
Action NormalAction(BeHitShaderHelper* helper) {
  eng::Handle<BeHitShaderHelper> handle(helper);
  return Action::Token(
      helper, 1,
      [handle] {
        if (BeHitShaderHelper* h = handle.Get()) { h->SetNormal(); }
      },
      "BeHitShaderHelper.SetNormal");
}
}  // namespace

void BeHitShaderHelper::Start() { skinned_ = gameObject()->GetComponent<eng::SkinnedMeshRenderer>(); }

void BeHitShaderHelper::SetBeHit() {
  eng::SkinnedMeshRenderer* renderer = skinned_.Get();
  if (renderer == nullptr) { return; }
  if (auto material = renderer->material()) { material->SetFloat(kColorRange, 0.7F); }
  scheduled_ = true;
  ScheduleManager::Inst()->Once(kHitMs, NormalAction(this));
}

void BeHitShaderHelper::SetNormal() {
  scheduled_ = false;
  eng::SkinnedMeshRenderer* renderer = skinned_.Get();
  if (renderer == nullptr) { return; }
  if (auto material = renderer->material()) { material->SetFloat(kColorRange, 0.0F); }
}

void BeHitShaderHelper::OnDestroy() {
  if (scheduled_ && ScheduleManager::HasInstance()) { ScheduleManager::Inst()->Clear(NormalAction(this)); }
}

}  // namespace game
