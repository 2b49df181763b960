// Pool of scene objects, one last-in first-out stack per resource name. A Get with nothing free
// under that name goes to the creation function (which loads and instances by name and answers
// with a stream); objects given back are only deactivated, never destroyed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "client/resources/res_load_type.h"
#include "client/resources/res_object.h"
#include "engine/rx/observable.h"

namespace game {

class ObjectPoolIObservable {
 public:
  using GetGoObservableFunc = std::function<eng::rx::Observable<SceneObject>(
      const std::string& resName, ResLoadType type, std::optional<glm::vec3> position)>;
  using ElementAction = std::function<void(const SceneObject& element)>;

  ObjectPoolIObservable(GetGoObservableFunc getGoObservableFunc, ResLoadType funcParam2,
                        ElementAction actionOnRelease = {});
  // The creation function the battle pools use: a new copy of the named template through the
  // resource manager (ResManager::GetNewSceneObjectAsObservable).
  static GetGoObservableFunc FromResources();
  virtual ~ObjectPoolIObservable() = default;

  // The top free object of resName (still inactive: the caller places and activates it) as a
  // stream that yields it at once and completes, or else the creation function's stream.
  // Objects destroyed while they waited in the pool, those still queued for the end of the
  // frame included, are dropped and passed over.
  virtual eng::rx::Observable<SceneObject> Get(const std::string& resName);
  // The top usable free object of resName taken off its stack, or an empty handle when there is
  // none: what Get's stream would yield at once, without building a stream (the battle's hot
  // paths take a pooled object this way and fall back to Get).
  SceneObject TakeFree(const std::string& resName);
  // Deactivates the object, runs the release action and pushes it on resName's stack; an
  // object that is gone or being destroyed is not kept. An object already free in the pool
  // is refused with an error (given back twice, it would later go to two users).
  virtual void Recover(const std::string& resName, const SceneObject& element);
  // Forgets every stack; the objects in them are neither destroyed nor reactivated.
  void Reset() { m_Stack.clear(); }

  size_t CountInactive(const std::string& resName) const;

  // Alive and not queued for destruction: safe to hand out and place.
  static bool IsUsable(const SceneObject& element);

 protected:
  std::unordered_map<std::string, std::vector<SceneObject>> m_Stack;  // top at the back
  GetGoObservableFunc m_getGoObservableFunc;
  ResLoadType funcParam2;
  ElementAction m_ActionOnRelease;
};

}  // namespace game
