// The per-name scene object pool.
#include "client/resources/object_pool_iobservable.h"

#include <algorithm>

#include "client/resources/res_manager.h"

#include "client/diagnostics/log_w.h"
#include "engine/core/game_object.h"

namespace game {

ObjectPoolIObservable::ObjectPoolIObservable(GetGoObservableFunc getGoObservableFunc, ResLoadType type,
                                             ElementAction actionOnRelease)
    : m_getGoObservableFunc(std::move(getGoObservableFunc)),
      funcParam2(type),
      m_ActionOnRelease(std::move(actionOnRelease)) {}

SceneObject ObjectPoolIObservable::TakeFree(const std::string& resName) {
  if (const auto it = m_Stack.find(resName); it != m_Stack.end()) {
    std::vector<SceneObject>& stack = it->second;
    while (!stack.empty()) {
      SceneObject top = stack.back();
      stack.pop_back();
      // A pooled object can be destroyed under the pool (its scene object replaced). It counts as
      // gone from the Destroy call on, not only once the handle reads null at the end of the
      // frame: handed out in between, it would be placed and then vanish with the old scene.
      if (IsUsable(top)) { return top; }
    }
  }
  return {};
}

eng::rx::Observable<SceneObject> ObjectPoolIObservable::Get(const std::string& resName) {
  if (SceneObject free = TakeFree(resName)) { return eng::rx::Return(free); }
  eng::rx::Observable<SceneObject> stream;
  if (m_getGoObservableFunc) { stream = m_getGoObservableFunc(resName, funcParam2, std::nullopt); }
  if (stream.IsNull()) { LogW::Error("element error!"); }
  return stream;
}

void ObjectPoolIObservable::Recover(const std::string& resName, const SceneObject& element) {
  // An object given back twice would sit in the pool twice and later go to two users at once.
  for (const auto& [name, free] : m_Stack) {
    if (element && std::find(free.begin(), free.end(), element) != free.end()) {
      const eng::GameObject* go = element.Get();
      LogW::Error("ObjectPoolIObservable.Recover refused: '{0}' ({1}) is already free in the pool{2}",
                  go != nullptr ? go->name() : std::string("?"), resName,
                  name == resName ? std::string() : " under '" + name + "'");
      return;
    }
  }
  std::vector<SceneObject>& stack = m_Stack[resName];
  if (eng::GameObject* go = element.Get()) { go->SetActive(false); }
  if (m_ActionOnRelease) { m_ActionOnRelease(element); }
  if (IsUsable(element)) { stack.push_back(element); }
}

bool ObjectPoolIObservable::IsUsable(const SceneObject& element) {
  const eng::GameObject* go = element.Get();
  return go != nullptr && !go->IsDestroyed();
}

size_t ObjectPoolIObservable::CountInactive(const std::string& resName) const {
  const auto it = m_Stack.find(resName);
  return it == m_Stack.end() ? 0 : it->second.size();
}

ObjectPoolIObservable::GetGoObservableFunc ObjectPoolIObservable::FromResources() {
  return [](const std::string& name, ResLoadType type, std::optional<glm::vec3> pos) {
    return ResManager::Inst()->GetNewSceneObjectAsObservable(name, type, pos);
  };
}

}  // namespace game
