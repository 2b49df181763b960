// Pooled battle models come back as new. A model is photographed when its pool first makes it
// (every object below it: active flag, local transform, each component's enabled flag, each
// renderer's materials, animator and clip speeds) and put back to that picture when it returns
// to its pool, so a death pose, a burnt car or a switched-off collider never reaches the next
// battle. Objects hung under the model later (a weapon) and components added later are left
// alone: they have their own owners.
#pragma once

#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "client/resources/object_pool_iobservable.h"
#include "client/resources/res_load_type.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace eng {
class GameObject;
class Material;
class Renderer;
}  // namespace eng

namespace game {

class PooledModelState : public eng::Component {
 public:
  // Takes the picture once; a model that already has one keeps it.
  static void Capture(eng::GameObject* root);
  // Puts the model back to its picture; the root's own active flag is left as it is (the pool
  // has just switched it off). Nothing happens for a model without a picture.
  static void Restore(eng::GameObject* root);

  // A pool whose creation function photographs every new model and whose release puts it back.
  static std::unique_ptr<ObjectPoolIObservable> MakePool(ObjectPoolIObservable::GetGoObservableFunc source,
                                                         ResLoadType type);

  std::string TypeName() const override { return "PooledModelState"; }

 private:
  struct RendererState {
    eng::Handle<eng::Renderer> renderer;
    // The slots as made; a slot the renderer already owned is kept as a pristine copy.
    std::vector<std::shared_ptr<eng::Material>> materials;
    std::vector<bool> owned;
  };
  struct ComponentState {
    eng::Handle<eng::Component> component;
    bool enabled = true;
    float speed = 1.0F;  // animator and clip player only
  };
  struct Node {
    eng::Handle<eng::GameObject> go;
    bool isRoot = false;
    bool active = true;
    glm::vec3 position{0.0F};
    glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
    glm::vec3 scale{1.0F};
  };

  void Take(eng::GameObject* root);
  void Put() const;

  std::vector<Node> nodes_;
  std::vector<ComponentState> components_;
  std::vector<RendererState> renderers_;
};

}  // namespace game
