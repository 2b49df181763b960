// Keeps every shared material of the renderers in its object and children at the shader's
// render queue plus mRendererQueue (draws a model after, or before, its neighbours).
#pragma once

#include "engine/core/component.h"

namespace game {

class SetRenderQueue : public eng::Component {
 public:
  void Update() override;
  void ReadProperties(const eng::PropertyReader& props) override;

  int mRendererQueue = 0;
};

}  // namespace game
