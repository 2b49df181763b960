// A short colour flash on a model: "_HintColor" of every material in its renderers turns red
// for mStayTime seconds, then back to black, and the component removes itself.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"

namespace eng {
class Material;
}

namespace game {

class FlashWhite : public eng::Component {
 public:
  static constexpr const char* kHintColor = "_HintColor";

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  float mStayTime = 0.3F;

 private:
  void SetAll(float r);

  std::vector<std::shared_ptr<eng::Material>> materials_;  // this object's own copies
  float time_ = 0.0F;
  bool flashed_ = false;
  bool done_ = false;
};

}  // namespace game
