// The colour flash: on, held, off, then the component goes.
#include "client/battle/effects/flash_white.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/renderer.h"

namespace game {

// Gathers the materials of its renderers once, so a renderer added later does not flash, then lets
// a running time in Update decide between red and black.
void FlashWhite::Start() {
  for (eng::Renderer* renderer : gameObject()->GetComponentsInChildren<eng::Renderer>(true)) {
    for (auto& material : renderer->materials()) {
      if (material) { materials_.push_back(material); }
    }
  }
}

void FlashWhite::SetAll(float r) {
  for (auto& material : materials_) { material->SetColor(kHintColor, {r, 0.0F, 0.0F, 1.0F}); }
}

void FlashWhite::Update() {
  if (done_) { return; }
  time_ += eng::Engine::Get().time().deltaTime;
  if (time_ <= mStayTime) {
    if (!flashed_) { SetAll(1.0F); }
    flashed_ = true;
    return;
  }
  SetAll(0.0F);
  done_ = true;
  eng::GameObject::DestroyComponent(this);
}

// Covers a component destroyed before the hold time ends, so that the red does not stay.
void FlashWhite::OnDestroy() { SetAll(0.0F); }

}  // namespace game
