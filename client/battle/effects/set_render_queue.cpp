// Render queue offsets applied each frame.
#include "client/battle/effects/set_render_queue.h"

#include "engine/assets/property_reader.h"
#include "engine/core/game_object.h"
#include "engine/render/renderer.h"

namespace game {

// Computes each queue from the shader's own value, not the material's current one, so frames do
// not add up: shader queue 3000 with offset 5 stays at 3005.
void SetRenderQueue::Update() {
  for (eng::Renderer* renderer : gameObject()->GetComponentsInChildren<eng::Renderer>(true)) {
    for (const auto& material : renderer->sharedMaterials()) {
      if (material) { material->SetRenderQueue(material->shaderRenderQueue() + mRendererQueue); }
    }
  }
}

void SetRenderQueue::ReadProperties(const eng::PropertyReader& props) {
  mRendererQueue = props.GetInt("mRendererQueue", mRendererQueue);
}

}  // namespace game
